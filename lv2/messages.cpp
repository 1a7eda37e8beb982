/*
 * Turns patch:Get and patch:Set atom objects into Request values, writes Requests back as atoms,
 * and reads patch:Set replies into Notice values. MessageUrids maps each URI once. parseRequest
 * and parseNotice both go through readObject, which walks an object's properties and checks every
 * header and body against the bytes available, then read the value for the property key with
 * readInt, readText or readTuple. A message that fails any check yields a default Request or
 * Notice, never a partly filled one. Text, name and value pointers in a result point into the atom
 * that was read, so they are valid only while that atom is.
 */
#include "lv2/messages.h"

#include "lv2/port_map.h"

#include "lv2/patch/patch.h"

#include <cstring>
#include <string>

namespace k27::lv2 {

namespace {

// Builds a property URI as the plug-in URI, '#', then the name, so "program" becomes kPluginUri
// followed by "#program".
std::string property(const char* name) {
    return std::string(kPluginUri) + "#" + name;
}

LV2_URID mapOf(LV2_URID_Map* map, const char* uri) {
    return map->map(map->handle, uri);
}

// Rounds up to a multiple of 8, the padding between atoms in objects and tuples: 20 becomes 24,
// and 16 stays 16.
uint32_t padded(uint32_t size) {
    return (size + 7u) & ~7u;
}

// An atom whose header and body lie within `available` bytes; null otherwise.
const LV2_Atom* checked(const LV2_Atom* atom, uint64_t available) {
    // The header test must come first: it keeps `available - sizeof(LV2_Atom)` from wrapping below
    // zero.
    if (!atom || available < sizeof(LV2_Atom)) return nullptr;
    if (static_cast<uint64_t>(atom->size) > available - sizeof(LV2_Atom)) return nullptr;
    return atom;
}

// Both pointers point into the object that was read; if a key repeats, the last one wins.
struct ObjectView {
    LV2_URID otype = 0;
    const LV2_Atom* property = nullptr; // patch:property's value
    const LV2_Atom* value = nullptr;    // patch:value
};

// Reads an object's type and its patch:property and patch:value, checking every size.
bool readObject(const MessageUrids& ids, const LV2_Atom* atom, uint32_t available,
                ObjectView& view) {
    atom = checked(atom, available);
    if (!atom || (atom->type != ids.atomObject && atom->type != ids.atomBlank)) return false;
    // The body must at least hold the object's id and otype before any property is read.
    if (atom->size < sizeof(LV2_Atom_Object_Body)) return false;
    const auto* body = reinterpret_cast<const LV2_Atom_Object_Body*>(atom + 1);
    view.otype = body->otype;
    const auto* base = reinterpret_cast<const uint8_t*>(body);
    uint64_t offset = sizeof(LV2_Atom_Object_Body);
    // Offsets count from the start of the body, and atom->size is the body's length. A property is
    // read only if its full 16-byte header fits, and any shorter tail is ignored.
    while (offset + sizeof(LV2_Atom_Property_Body) <= atom->size) {
        const auto* prop = reinterpret_cast<const LV2_Atom_Property_Body*>(base + offset);
        // room is the number of bytes from the value's atom header to the end of the body. For a
        // 40-byte body and a property at offset 8, room is 40 - 8 - 8 = 24, so the value's body
        // may be at most 16 bytes.
        const uint64_t room = atom->size - offset - offsetof(LV2_Atom_Property_Body, value);
        const LV2_Atom* value = checked(&prop->value, room);
        if (!value) return false;
        if (prop->key == ids.patchProperty)
            view.property = value;
        else if (prop->key == ids.patchValue)
            view.value = value;
        // Steps past the key, the context and the padded value: an int value of 4 bytes gives
        // padded(16 + 4) = 24.
        offset += padded(static_cast<uint32_t>(sizeof(LV2_Atom_Property_Body)) + value->size);
    }
    return true;
}

bool readInt(const MessageUrids& ids, const LV2_Atom* atom, int32_t& out) {
    // Requires a body of exactly 4 bytes. memcpy reads it without assuming any alignment.
    if (!atom || atom->type != ids.atomInt || atom->size != sizeof(int32_t)) return false;
    std::memcpy(&out, atom + 1, sizeof out);
    return true;
}

// A NUL-terminated text of at most `limit` bytes (NUL included) filling the atom's body.
bool readText(const LV2_Atom* atom, LV2_URID type, uint32_t limit, const char*& text,
              uint32_t& size) {
    // size includes the NUL. A zero-size body, or one larger than limit, is rejected before the
    // body is scanned.
    if (!atom || atom->type != type || atom->size == 0 || atom->size > limit) return false;
    const auto* chars = reinterpret_cast<const char*>(atom + 1);
    const void* nul = std::memchr(chars, 0, atom->size);
    if (!nul) return false;
    text = chars;
    // Counts up to the first NUL inside the body, so bytes after it are ignored. A body "ab\0"
    // gives a size of 3, and a size of 1 is an empty text.
    size = static_cast<uint32_t>(static_cast<const char*>(nul) - chars) + 1;
    return true;
}

bool validProgram(int32_t n) {
    // Program numbers run from 0 to kNumPrograms - 1.
    return n >= 0 && n < kNumPrograms;
}

// The elements of a tuple, each checked; false when there are not exactly `count`.
bool readTuple(const MessageUrids& ids, const LV2_Atom* atom, const LV2_Atom** elements,
               int count) {
    if (!atom || atom->type != ids.atomTuple) return false;
    const auto* base = reinterpret_cast<const uint8_t*>(atom + 1);
    uint64_t offset = 0;
    int found = 0;
    // Each element is checked against the bytes left in the tuple. A padded step may go past the
    // end, and that also ends the loop.
    while (offset < atom->size) {
        const LV2_Atom* element =
            checked(reinterpret_cast<const LV2_Atom*>(base + offset), atom->size - offset);
        // A further element after `count` have been found fails the whole tuple instead of being
        // dropped.
        if (!element || found == count) return false;
        elements[found++] = element;
        offset += padded(static_cast<uint32_t>(sizeof(LV2_Atom)) + element->size);
    }
    return found == count;
}

} // namespace

MessageUrids::MessageUrids(LV2_URID_Map* map) {
    // With no map, every URID keeps its default value. Both parse functions test ids.mapped()
    // before reading anything.
    if (!map) return;
    atomInt = mapOf(map, LV2_ATOM__Int);
    atomFloat = mapOf(map, LV2_ATOM__Float);
    atomBool = mapOf(map, LV2_ATOM__Bool);
    atomString = mapOf(map, LV2_ATOM__String);
    atomPath = mapOf(map, LV2_ATOM__Path);
    atomTuple = mapOf(map, LV2_ATOM__Tuple);
    atomVector = mapOf(map, LV2_ATOM__Vector);
    atomObject = mapOf(map, LV2_ATOM__Object);
    atomSequence = mapOf(map, LV2_ATOM__Sequence);
    atomBlank = mapOf(map, LV2_ATOM__Blank);
    atomEventTransfer = mapOf(map, LV2_ATOM__eventTransfer);
    atomUrid = mapOf(map, LV2_ATOM__URID);
    patchSet = mapOf(map, LV2_PATCH__Set);
    patchGet = mapOf(map, LV2_PATCH__Get);
    patchProperty = mapOf(map, LV2_PATCH__property);
    patchValue = mapOf(map, LV2_PATCH__value);
    // The order here must match kPropertyNames, because each name is mapped into the field at the
    // same index. The static_assert checks only that the two counts agree.
    LV2_URID* properties[] = {&program,        &copyTo,   &programName, &favourite,
                              &loadBank,       &saveBank, &loadProgram, &saveProgram,
                              &restoreFactory, &values,   &nameOf,      &fileResult};
    static_assert(std::size(properties) == std::size(kPropertyNames));
    for (size_t i = 0; i < std::size(properties); ++i)
        *properties[i] = mapOf(map, property(kPropertyNames[i]).c_str());
}

// The text is not copied. textSize counts the NUL, and it is 0 when text is null.
Request makeRequest(RequestKind kind, int32_t program, const char* text, char mark) {
    Request r;
    r.kind = kind;
    r.program = program;
    r.text = text;
    r.textSize = text ? static_cast<uint32_t>(std::strlen(text) + 1) : 0;
    r.mark = mark;
    return r;
}

// `available` bounds the whole atom, header included. A failed check returns r while its kind is
// still the default.
Request parseRequest(const MessageUrids& ids, const LV2_Atom* atom, uint32_t available) {
    Request r;
    ObjectView view;
    if (!ids.mapped() || !readObject(ids, atom, available, view)) return r;
    // Only a Get with no property, or one that asks for program, nameOf or values, becomes
    // SendBank. Any other Get returns the default.
    if (view.otype == ids.patchGet) {
        // A Get of the whole plug-in, or of a property the bank answers.
        if (!view.property) {
            r.kind = RequestKind::SendBank;
            return r;
        }
        if (view.property->type == ids.atomUrid && view.property->size == sizeof(uint32_t)) {
            uint32_t key = 0;
            std::memcpy(&key, view.property + 1, sizeof key);
            if (key == ids.program || key == ids.nameOf || key == ids.values)
                r.kind = RequestKind::SendBank;
        }
        return r;
    }
    if (view.otype != ids.patchSet || !view.property || !view.value ||
        view.property->type != ids.atomUrid || view.property->size != sizeof(uint32_t))
        return r;
    uint32_t key = 0;
    std::memcpy(&key, view.property + 1, sizeof key);
    const LV2_Atom* value = view.value;

    RequestKind kind = RequestKind::None;
    if (key == ids.program || key == ids.copyTo) {
        if (readInt(ids, value, r.program) && validProgram(r.program))
            kind = key == ids.program ? RequestKind::SelectProgram : RequestKind::CopyTo;
    } else if (key == ids.programName) {
        // A name may be at most 4096 bytes, NUL included.
        if (readText(value, ids.atomString, 4096, r.text, r.textSize)) kind = RequestKind::Rename;
    } else if (key == ids.favourite) {
        const LV2_Atom* parts[2] = {};
        int32_t mark = 0;
        if (readTuple(ids, value, parts, 2) && readInt(ids, parts[0], r.program) &&
            readInt(ids, parts[1], mark) && validProgram(r.program) &&
            (mark == ' ' || (mark >= '1' && mark <= '8'))) {
            r.mark = static_cast<char>(mark);
            kind = RequestKind::Favourite;
        }
    } else if (key == ids.loadBank || key == ids.saveBank || key == ids.loadProgram ||
               key == ids.saveProgram) {
        // textSize > 1 rejects an empty path that is only a NUL.
        if (readText(value, ids.atomPath, kMaxPathSize, r.text, r.textSize) && r.textSize > 1)
            kind = key == ids.loadBank      ? RequestKind::LoadBank
                   : key == ids.saveBank    ? RequestKind::SaveBank
                   : key == ids.loadProgram ? RequestKind::LoadProgram
                                            : RequestKind::SaveProgram;
    } else if (key == ids.restoreFactory) {
        int32_t on = 0;
        // An atom Bool has a 4-byte int body. A false value leaves kind at None.
        if (value->type == ids.atomBool && value->size == sizeof(int32_t)) {
            std::memcpy(&on, value + 1, sizeof on);
            if (on) kind = RequestKind::RestoreFactory;
        }
    }
    // Drops any program or text that was written before a check failed, for example a program
    // number that is out of range.
    if (kind == RequestKind::None) return Request{};
    r.kind = kind;
    return r;
}

bool forgeRequest(LV2_Atom_Forge& forge, const MessageUrids& ids, const Request& request) {
    LV2_Atom_Forge_Frame frame;
    // SendBank becomes an empty patch:Get object, which parseRequest reads back as SendBank. The
    // comma expression pops the frame and then yields true.
    if (request.kind == RequestKind::SendBank)
        return lv2_atom_forge_object(&forge, &frame, 0, ids.patchGet) &&
               (lv2_atom_forge_pop(&forge, &frame), true);
    LV2_URID key = 0;
    switch (request.kind) {
    case RequestKind::SelectProgram:
        key = ids.program;
        break;
    case RequestKind::CopyTo:
        key = ids.copyTo;
        break;
    case RequestKind::Rename:
        key = ids.programName;
        break;
    case RequestKind::Favourite:
        key = ids.favourite;
        break;
    case RequestKind::LoadBank:
        key = ids.loadBank;
        break;
    case RequestKind::SaveBank:
        key = ids.saveBank;
        break;
    case RequestKind::LoadProgram:
        key = ids.loadProgram;
        break;
    case RequestKind::SaveProgram:
        key = ids.saveProgram;
        break;
    case RequestKind::RestoreFactory:
        key = ids.restoreFactory;
        break;
    // Any other kind, None included, writes nothing and returns false.
    default:
        return false;
    }
    if (!lv2_atom_forge_object(&forge, &frame, 0, ids.patchSet)) return false;
    bool ok = lv2_atom_forge_key(&forge, ids.patchProperty) && lv2_atom_forge_urid(&forge, key) &&
              lv2_atom_forge_key(&forge, ids.patchValue);
    // The forge is given the length without the NUL, and the forge writes the terminator itself.
    const uint32_t textLength = request.text ? static_cast<uint32_t>(std::strlen(request.text)) : 0;
    switch (request.kind) {
    case RequestKind::SelectProgram:
    case RequestKind::CopyTo:
        ok = ok && lv2_atom_forge_int(&forge, request.program);
        break;
    case RequestKind::Rename:
        ok = ok && lv2_atom_forge_string(&forge, request.text ? request.text : "", textLength);
        break;
    case RequestKind::Favourite: {
        LV2_Atom_Forge_Frame tuple;
        ok = ok && lv2_atom_forge_tuple(&forge, &tuple) &&
             lv2_atom_forge_int(&forge, request.program) &&
             lv2_atom_forge_int(&forge, static_cast<unsigned char>(request.mark));
        if (ok) lv2_atom_forge_pop(&forge, &tuple);
        break;
    }
    case RequestKind::RestoreFactory:
        ok = ok && lv2_atom_forge_bool(&forge, true);
        break;
    default:
        // Covers the four bank and program file kinds, whose text is written as an atom Path.
        ok = ok && lv2_atom_forge_path(&forge, request.text ? request.text : "", textLength);
        break;
    }
    // The object frame is closed even after a failed write, and the result reports the failure.
    lv2_atom_forge_pop(&forge, &frame);
    return ok;
}

Notice parseNotice(const MessageUrids& ids, const LV2_Atom* atom, uint32_t available) {
    Notice n;
    ObjectView view;
    // Only patch:Set replies carry notices. Anything else returns the default Notice.
    if (!ids.mapped() || !readObject(ids, atom, available, view)) return n;
    if (view.otype != ids.patchSet || !view.property || !view.value ||
        view.property->type != ids.atomUrid || view.property->size != sizeof(uint32_t))
        return n;
    uint32_t key = 0;
    std::memcpy(&key, view.property + 1, sizeof key);
    const LV2_Atom* value = view.value;
    if (key == ids.program || key == ids.fileResult) {
        if (readInt(ids, value, n.number))
            n.kind = key == ids.program ? Notice::Program : Notice::FileResult;
    } else if (key == ids.values) {
        // A values vector must hold exactly kParamCount floats. Any other shape returns the
        // default Notice.
        if (value->type != ids.atomVector || value->size < sizeof(LV2_Atom_Vector_Body)) return n;
        const auto* body = reinterpret_cast<const LV2_Atom_Vector_Body*>(value + 1);
        if (body->child_type == ids.atomFloat && body->child_size == sizeof(float) &&
            value->size == sizeof(LV2_Atom_Vector_Body) + kParamCount * sizeof(float)) {
            // The values pointer points into the vector's body. Nothing is copied.
            n.values = reinterpret_cast<const float*>(body + 1);
            n.kind = Notice::Values;
        }
    } else if (key == ids.nameOf) {
        const LV2_Atom* parts[2] = {};
        uint32_t size = 0;
        // nameOf is a two-element tuple: a valid program number, then a NUL-terminated string of
        // at most kProgramNameSize bytes.
        if (readTuple(ids, value, parts, 2) && readInt(ids, parts[0], n.number) &&
            validProgram(n.number) &&
            readText(parts[1], ids.atomString, kProgramNameSize, n.name, size))
            n.kind = Notice::NameOf;
    }
    return n;
}

} // namespace k27::lv2
