// The messages of the program bar between the LV2 UI and the plug-in, on the atom port pair.
//
// The UI sends patch:Set objects to the control port: the property says which operation, the
// value carries its argument. A patch:Get asks for the bank: the plug-in answers on its notify
// port with the current program, its values and every program name. The plug-in also tells the
// notify port whenever the current program, its values or a name changes.
//
//   property (plug-in URI + …)  value                 meaning
//   #program                    atom:Int 0..127       select the program
//   #copyTo                     atom:Int 0..127       copy the current program there
//   #programName                atom:String           rename the current program
//   #favourite                  atom:Tuple [Int, Int] program, mark ('1'..'8' or ' ')
//   #loadBank, #saveBank        atom:Path             bank file (FXB)
//   #loadProgram, #saveProgram  atom:Path             program file (FXP), the current program
//   #restoreFactory             atom:Bool true        the factory programs
// and on notify only:
//   #program                    atom:Int              the current program
//   #values                     atom:Vector of Float  its 22 values, in port units
//   #nameOf                     atom:Tuple [Int, String]  one program's name
//   #fileResult                 atom:Int              outcome of a file action (0 done)
//
// parseRequest reads one atom without allocating and without trusting any size in it: it is
// called on the audio thread with whatever a host or a UI put into the buffer.
#pragma once

#include "presets/program_record.h"

#include "lv2/atom/atom.h"
#include "lv2/atom/forge.h"
#include "lv2/urid/urid.h"

#include <cstdint>

namespace k27::lv2 {

// Paths longer than this are refused (the longest path Linux opens, NUL included).
inline constexpr uint32_t kMaxPathSize = 4096;

struct MessageUrids {
    explicit MessageUrids(LV2_URID_Map* map = nullptr);
    bool mapped() const { return patchSet != 0; }

    LV2_URID atomInt = 0, atomFloat = 0, atomBool = 0, atomString = 0, atomPath = 0, atomTuple = 0,
             atomVector = 0, atomObject = 0, atomSequence = 0, atomBlank = 0, atomEventTransfer = 0,
             atomUrid = 0;
    LV2_URID patchSet = 0, patchGet = 0, patchProperty = 0, patchValue = 0;
    LV2_URID program = 0, copyTo = 0, programName = 0, favourite = 0, loadBank = 0, saveBank = 0,
             loadProgram = 0, saveProgram = 0, restoreFactory = 0, values = 0, nameOf = 0,
             fileResult = 0;
};

// The property URIs, for the Turtle description and the tests.
inline constexpr const char* kPropertyNames[] = {
    "program",     "copyTo",      "programName",    "favourite", "loadBank", "saveBank",
    "loadProgram", "saveProgram", "restoreFactory", "values",    "nameOf",   "fileResult",
};

enum class RequestKind : int32_t {
    None, // unknown or malformed: ignored
    SendBank,
    SelectProgram,
    CopyTo,
    Rename,
    Favourite,
    LoadBank,
    SaveBank,
    LoadProgram,
    SaveProgram,
    RestoreFactory,
};

// One request, read from an atom. Texts point into the atom they were read from.
struct Request {
    RequestKind kind = RequestKind::None;
    int32_t program = 0;        // SelectProgram, CopyTo, Favourite
    char mark = ' ';            // Favourite
    const char* text = nullptr; // Rename: the name; file actions: the path (NUL-terminated)
    uint32_t textSize = 0;      // bytes of text, NUL included
};

// A request as the UI makes one: `text` (may be null) is NUL-terminated, and textSize counts
// its NUL.
Request makeRequest(RequestKind kind, int32_t program = 0, const char* text = nullptr,
                    char mark = ' ');

// `atom` holds `available` readable bytes (its header included).
Request parseRequest(const MessageUrids& ids, const LV2_Atom* atom, uint32_t available);

// The UI's side: forges a request as a patch:Set (or a patch:Get for SendBank). False when the
// forge ran out of space.
bool forgeRequest(LV2_Atom_Forge& forge, const MessageUrids& ids, const Request& request);

// What the notify port carries, read back (the UI's side).
struct Notice {
    enum Kind { None, Program, Values, NameOf, FileResult } kind = None;
    int32_t number = 0;            // Program: the program; NameOf: the program; FileResult
    const float* values = nullptr; // Values: kParamCount floats, port units
    const char* name = nullptr;    // NameOf: NUL-terminated
};
Notice parseNotice(const MessageUrids& ids, const LV2_Atom* atom, uint32_t available);

} // namespace k27::lv2
