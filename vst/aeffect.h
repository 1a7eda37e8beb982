/* The VST 2 binary interface as x86_64 Linux hosts and plug-ins use it.
 *
 * Our own declaration, written from the published facts (field order, sizes,
 * opcode numbers). Plain C so that a C host can include it too; every offset
 * that a host reads is pinned by a static assertion below.
 */
#ifndef K27_VST_AEFFECT_H
#define K27_VST_AEFFECT_H

#include <stddef.h>
#include <stdint.h>

#ifdef __cplusplus
extern "C" {
#endif

/* Four characters packed with the first one in the most significant byte. */
#define K27_FOURCC(a, b, c, d)                                                                     \
    ((int32_t)(((uint32_t)(uint8_t)(a) << 24) | ((uint32_t)(uint8_t)(b) << 16) |                   \
               ((uint32_t)(uint8_t)(c) << 8) | (uint32_t)(uint8_t)(d)))

/* Both values match K27_FOURCC's packing, with the first quoted character in the most significant
   byte. */
enum {
    kEffectMagic = 0x56737450,    /* 'VstP' */
    kEffectIdentify = 0x4E764566, /* 'NvEf', the answer to effIdentify */
};

/* The forward typedef lets the function pointer types below name AEffect before its definition,
   and lets C code use the name without "struct". */
typedef struct AEffect AEffect;

/* Host -> plug-in requests and the plug-in -> host callback share one shape. */
typedef intptr_t (*AEffectDispatcherProc)(AEffect* effect, int32_t opcode, int32_t index,
                                          intptr_t value, void* ptr, float opt);
/* The same shape as the dispatcher, with opcodes from the audioMaster list below. */
typedef intptr_t (*audioMasterCallback)(AEffect* effect, int32_t opcode, int32_t index,
                                        intptr_t value, void* ptr, float opt);
/* inputs and outputs are arrays of channel pointers, with numInputs and numOutputs entries, each
   sampleFrames long. */
typedef void (*AEffectProcessProc)(AEffect* effect, float** inputs, float** outputs,
                                   int32_t sampleFrames);
typedef void (*AEffectProcessDoubleProc)(AEffect* effect, double** inputs, double** outputs,
                                         int32_t sampleFrames);
/* index runs from 0 to numParams - 1. VST 2 parameter values are normalised to 0..1. */
typedef void (*AEffectSetParameterProc)(AEffect* effect, int32_t index, float value);
typedef float (*AEffectGetParameterProc)(AEffect* effect, int32_t index);

/* The entry point every plug-in exports (as VSTPluginMain and/or main). */
typedef AEffect* (*VstPluginMainProc)(audioMasterCallback host);

struct AEffect {
    int32_t magic; /* kEffectMagic */
    /* Every host request comes through here with an opcode from the host-to-plug-in list. The
       meaning of index, value, ptr and opt depends on the opcode. */
    AEffectDispatcherProc dispatcher;
    AEffectProcessProc process; /* accumulating: adds to the outputs */
    AEffectSetParameterProc setParameter;
    AEffectGetParameterProc getParameter;
    /* These counts bound the program index for effSetProgram and the parameter index for
       setParameter and getParameter. */
    int32_t numPrograms;
    int32_t numParams;
    /* The number of channel pointers in the inputs and outputs arrays of the process procedures. */
    int32_t numInputs;
    int32_t numOutputs;
    int32_t flags;
    intptr_t resvd1; /* the host's; zero from the plug-in */
    intptr_t resvd2;
    int32_t initialDelay; /* latency in samples */
    int32_t realQualities;
    int32_t offQualities;
    float ioRatio;
    void* object; /* the plug-in's own object */
    void* user;   /* free for the host */
    /* Packed like K27_FOURCC. Together with version it is the identity the plug-in reports. */
    int32_t uniqueID;
    int32_t version;
    AEffectProcessProc processReplacing; /* overwrites the outputs */
    /* Only meaningful when effFlagsCanDoubleReplacing is set. */
    AEffectProcessDoubleProc processDoubleReplacing;
    char future[56];
};

/* AEffect.flags */
enum {
    effFlagsHasEditor = 1 << 0,
    effFlagsHasClip = 1 << 1, /* deprecated */
    effFlagsHasVu = 1 << 2,   /* deprecated */
    effFlagsCanMono = 1 << 3,
    /* processReplacing may be called. */
    effFlagsCanReplacing = 1 << 4,
    /* The plug-in's state travels as an opaque block through effGetChunk and effSetChunk rather
       than as parameter values. */
    effFlagsProgramChunks = 1 << 5,
    /* Bits 6 and 7 have no flag here; the values are fixed by the binary interface. */
    effFlagsIsSynth = 1 << 8,
    effFlagsNoSoundInStop = 1 << 9,
    effFlagsExtIsAsync = 1 << 10,   /* deprecated */
    effFlagsExtHasBuffer = 1 << 11, /* deprecated */
    effFlagsCanDoubleReplacing = 1 << 12,
};

/* Host -> plug-in opcodes (the dispatcher). */
enum {
    /* Every opcode value is fixed by the binary interface and the list runs without gaps from 0 to
       79, so inserting or renumbering an entry breaks every plug-in. */
    effOpen = 0,
    effClose = 1,
    effSetProgram = 2,
    effGetProgram = 3,
    effSetProgramName = 4,
    effGetProgramName = 5,
    effGetParamLabel = 6,
    effGetParamDisplay = 7,
    effGetParamName = 8,
    effGetVu = 9,
    /* The new rate is passed in opt as a float. */
    effSetSampleRate = 10,
    /* The maximum block size is passed in value. */
    effSetBlockSize = 11,
    /* value 1 resumes processing and 0 suspends it. Sample rate and block size are changed while
       suspended. */
    effMainsChanged = 12,
    effEditGetRect = 13,
    effEditOpen = 14,
    effEditClose = 15,
    effEditDraw = 16,
    effEditMouse = 17,
    effEditKey = 18,
    effEditIdle = 19,
    effEditTop = 20,
    effEditSleep = 21,
    /* A plug-in answers with kEffectIdentify. */
    effIdentify = 22,
    /* ptr receives a pointer to data the plug-in owns, and the return value is its size in bytes.
       A non-zero index asks for the current program, zero for the whole bank. */
    effGetChunk = 23,
    effSetChunk = 24,
    /* ptr points to a VstEvents list. */
    effProcessEvents = 25,
    effCanBeAutomated = 26,
    effString2Parameter = 27,
    effGetNumProgramCategories = 28,
    effGetProgramNameIndexed = 29,
    effCopyProgram = 30,
    effConnectInput = 31,
    effConnectOutput = 32,
    effGetInputProperties = 33,
    effGetOutputProperties = 34,
    effGetPlugCategory = 35,
    effGetCurrentPosition = 36,
    effGetDestinationBuffer = 37,
    effOfflineNotify = 38,
    effOfflinePrepare = 39,
    effOfflineRun = 40,
    effProcessVarIo = 41,
    effSetSpeakerArrangement = 42,
    effSetBlockSizeAndSampleRate = 43,
    effSetBypass = 44,
    effGetEffectName = 45,
    effGetErrorText = 46,
    effGetVendorString = 47,
    effGetProductString = 48,
    effGetVendorVersion = 49,
    effVendorSpecific = 50,
    /* ptr is a NUL-terminated capability string. The answer is 1 for yes, -1 for no and 0 for
       unknown. */
    effCanDo = 51,
    effGetTailSize = 52,
    effIdle = 53,
    effGetIcon = 54,
    effSetViewPosition = 55,
    effGetParameterProperties = 56,
    effKeysRequired = 57,
    effGetVstVersion = 58,
    effEditKeyDown = 59,
    effEditKeyUp = 60,
    effSetEditKnobMode = 61,
    effGetMidiProgramName = 62,
    effGetCurrentMidiProgram = 63,
    effGetMidiProgramCategory = 64,
    effHasMidiProgramsChanged = 65,
    effGetMidiKeyName = 66,
    /* These two bracket a program change so that the plug-in can treat the parameter changes
       between them as one step. */
    effBeginSetProgram = 67,
    effEndSetProgram = 68,
    effGetSpeakerArrangement = 69,
    effShellGetNextPlugin = 70,
    effStartProcess = 71,
    effStopProcess = 72,
    effSetTotalSampleToProcess = 73,
    effSetPanLaw = 74,
    effBeginLoadBank = 75,
    effBeginLoadProgram = 76,
    effSetProcessPrecision = 77,
    effGetNumMidiInputChannels = 78,
    effGetNumMidiOutputChannels = 79,
};

/* Plug-in -> host opcodes (audioMaster callback). */
enum {
    /* index is the parameter and opt its new value. */
    audioMasterAutomate = 0,
    audioMasterVersion = 1,
    audioMasterCurrentId = 2,
    audioMasterIdle = 3,
    audioMasterPinConnected = 4, /* deprecated; 0 means connected */
    /* Value 5 is not declared; later opcodes keep their numbers regardless. */
    audioMasterWantMidi = 6,     /* deprecated */
    audioMasterGetTime = 7,
    audioMasterProcessEvents = 8,
    audioMasterSetTime = 9,
    audioMasterTempoAt = 10,
    audioMasterGetNumAutomatableParameters = 11,
    audioMasterGetParameterQuantization = 12,
    audioMasterIOChanged = 13,
    audioMasterNeedIdle = 14,
    audioMasterSizeWindow = 15,
    audioMasterGetSampleRate = 16,
    audioMasterGetBlockSize = 17,
    audioMasterGetInputLatency = 18,
    audioMasterGetOutputLatency = 19,
    audioMasterGetPreviousPlug = 20,
    audioMasterGetNextPlug = 21,
    audioMasterWillReplaceOrAccumulate = 22,
    /* Answered with one of the process levels below. */
    audioMasterGetCurrentProcessLevel = 23,
    audioMasterGetAutomationState = 24,
    audioMasterOfflineStart = 25,
    audioMasterOfflineRead = 26,
    audioMasterOfflineWrite = 27,
    audioMasterOfflineGetCurrentPass = 28,
    audioMasterOfflineGetCurrentMetaPass = 29,
    audioMasterSetOutputSampleRate = 30,
    audioMasterGetOutputSpeakerArrangement = 31,
    audioMasterGetVendorString = 32,
    audioMasterGetProductString = 33,
    audioMasterGetVendorVersion = 34,
    audioMasterVendorSpecific = 35,
    audioMasterSetIcon = 36,
    /* ptr is a NUL-terminated capability string, answered in the same way as effCanDo. */
    audioMasterCanDo = 37,
    audioMasterGetLanguage = 38,
    audioMasterOpenWindow = 39,
    audioMasterCloseWindow = 40,
    audioMasterGetDirectory = 41,
    audioMasterUpdateDisplay = 42,
    audioMasterBeginEdit = 43,
    audioMasterEndEdit = 44,
    audioMasterOpenFileSelector = 45,
    audioMasterCloseFileSelector = 46,
    audioMasterEditFile = 47,
    audioMasterGetChunkFile = 48,
    audioMasterGetInputSpeakerArrangement = 49,
};

/* audioMasterGetCurrentProcessLevel answers */
enum {
    /* A host returns one of these for audioMasterGetCurrentProcessLevel. */
    kVstProcessLevelUnknown = 0,
    kVstProcessLevelUser = 1,
    kVstProcessLevelRealtime = 2,
    kVstProcessLevelPrefetch = 3,
    kVstProcessLevelOffline = 4,
};

/* effGetPlugCategory answers */
typedef enum {
    kPlugCategUnknown = 0,
    kPlugCategEffect = 1,
    kPlugCategSynth = 2,
    kPlugCategAnalysis = 3,
    kPlugCategMastering = 4,
    kPlugCategSpacializer = 5,
    kPlugCategRoomFx = 6,
    kPlugSurroundFx = 7,
    kPlugCategRestoration = 8,
    kPlugCategOfflineProcess = 9,
    kPlugCategShell = 10,
    kPlugCategGenerator = 11,
    /* One past the last category: a count of the twelve values 0 to 11, not a category itself. */
    kPlugCategMaxCount = 12,
} VstPlugCategory;

/* String limits, without the terminating NUL. */
enum {
    /* Buffers need one byte more for the NUL: a program name needs 25 bytes. */
    kVstMaxProgNameLen = 24,
    kVstMaxParamStrLen = 8,
    kVstMaxVendorStrLen = 64,
    kVstMaxProductStrLen = 64,
    kVstMaxEffectNameLen = 32,
};

/* The editor rectangle; note the field order. */
typedef struct ERect {
    int16_t top;
    int16_t left;
    int16_t bottom;
    int16_t right;
} ERect;

enum { kVstMidiType = 1, kVstSysExType = 6 };

/* The generic event header. For a 32-byte event byteSize is 24, and deltaFrames is the event's
   offset within the current process block. */
typedef struct VstEvent {
    int32_t type;
    int32_t byteSize; /* size minus 8 */
    int32_t deltaFrames;
    int32_t flags;
    /* Pads every event to 32 bytes, so an event whose type is kVstMidiType can be read as a
       VstMidiEvent. */
    char data[16];
} VstEvent;

/* Declared with two slots, really numEvents long. */
typedef struct VstEvents {
    int32_t numEvents;
    intptr_t reserved;
    VstEvent* events[2];
} VstEvents;

typedef struct VstMidiEvent {
    int32_t type;
    int32_t byteSize;
    int32_t deltaFrames;
    int32_t flags;
    int32_t noteLength;
    int32_t noteOffset;
    /* The MIDI status byte and up to two data bytes; the fourth byte is unused. */
    char midiData[4];
    char detune;
    char noteOffVelocity;
    char reserved1;
    char reserved2;
} VstMidiEvent;

/* effEditKeyDown/Up pass the key in index/value/opt; this groups them. */
typedef struct VstKeyCode {
    int32_t character;
    unsigned char virt;
    unsigned char modifier;
} VstKeyCode;

/* Fixed-size strings for one file type: 128 + 8 + 8 + 8 + 128 + 128 = 408 bytes. */
typedef struct VstFileType {
    char name[128];
    char macType[8];
    char dosType[8];
    char unixType[8];
    char mimeType1[128];
    char mimeType2[128];
} VstFileType;

enum {
    kVstFileLoad = 0,
    kVstFileSave = 1,
    kVstMultipleFilesLoad = 2,
    kVstDirectorySelect = 3,
};
enum { kVstFileType = 0 };

typedef struct VstFileSelect {
    int32_t command; /* kVstFileLoad ... kVstDirectorySelect */
    int32_t type;    /* kVstFileType */
    int32_t macCreator;
    int32_t nbFileTypes;
    VstFileType* fileTypes;
    char title[1024];
    char* initialPath;
    char* returnPath; /* caller's buffer; null: the host allocates */
    int32_t sizeReturnPath;
    /* Filled for kVstMultipleFilesLoad, with nbReturnPath entries. */
    char** returnMultiplePaths;
    int32_t nbReturnPath;
    intptr_t reserved;
    char future[116];
} VstFileSelect;

#ifdef __cplusplus
} /* extern "C" */
#endif

/* Layout checks for x86_64 Linux: a wrong offset breaks every host silently. */
#ifdef __cplusplus
#define K27_ABI_ASSERT(cond, msg) static_assert(cond, msg)
#else
/* _Static_assert is the C11 keyword, so on the targets checked below a C host needs at least C11
   to include this header. */
#define K27_ABI_ASSERT(cond, msg) _Static_assert(cond, msg)
#endif

#if defined(__x86_64__) || defined(_M_X64) || defined(__aarch64__)
/* Pointers are 8 bytes on these targets, so every pointer field sits on an 8-byte boundary.
   Magic's 4 bytes are followed by 4 bytes of padding, which puts dispatcher at 8. */
K27_ABI_ASSERT(sizeof(AEffect) == 192, "AEffect size");
K27_ABI_ASSERT(offsetof(AEffect, magic) == 0, "magic");
K27_ABI_ASSERT(offsetof(AEffect, dispatcher) == 8, "dispatcher");
K27_ABI_ASSERT(offsetof(AEffect, process) == 16, "process");
K27_ABI_ASSERT(offsetof(AEffect, setParameter) == 24, "setParameter");
K27_ABI_ASSERT(offsetof(AEffect, getParameter) == 32, "getParameter");
K27_ABI_ASSERT(offsetof(AEffect, numPrograms) == 40, "numPrograms");
K27_ABI_ASSERT(offsetof(AEffect, numParams) == 44, "numParams");
K27_ABI_ASSERT(offsetof(AEffect, numInputs) == 48, "numInputs");
K27_ABI_ASSERT(offsetof(AEffect, numOutputs) == 52, "numOutputs");
K27_ABI_ASSERT(offsetof(AEffect, flags) == 56, "flags");
/* flags ends at 60, so 4 bytes of padding align resvd1 to 64. */
K27_ABI_ASSERT(offsetof(AEffect, resvd1) == 64, "resvd1");
K27_ABI_ASSERT(offsetof(AEffect, resvd2) == 72, "resvd2");
K27_ABI_ASSERT(offsetof(AEffect, initialDelay) == 80, "initialDelay");
K27_ABI_ASSERT(offsetof(AEffect, realQualities) == 84, "realQualities");
K27_ABI_ASSERT(offsetof(AEffect, offQualities) == 88, "offQualities");
K27_ABI_ASSERT(offsetof(AEffect, ioRatio) == 92, "ioRatio");
/* ioRatio ends at 96, which is already aligned, so object follows with no padding. */
K27_ABI_ASSERT(offsetof(AEffect, object) == 96, "object");
K27_ABI_ASSERT(offsetof(AEffect, user) == 104, "user");
K27_ABI_ASSERT(offsetof(AEffect, uniqueID) == 112, "uniqueID");
K27_ABI_ASSERT(offsetof(AEffect, version) == 116, "version");
K27_ABI_ASSERT(offsetof(AEffect, processReplacing) == 120, "processReplacing");
K27_ABI_ASSERT(offsetof(AEffect, processDoubleReplacing) == 128, "processDoubleReplacing");
/* future's 56 bytes from 136 end at 192, the size asserted above. */
K27_ABI_ASSERT(offsetof(AEffect, future) == 136, "future");

K27_ABI_ASSERT(sizeof(ERect) == 8, "ERect size");
/* Pins the order top, left, bottom, right at 0, 2, 4 and 6. */
K27_ABI_ASSERT(offsetof(ERect, left) == 2 && offsetof(ERect, bottom) == 4 &&
                   offsetof(ERect, right) == 6,
               "ERect order");
K27_ABI_ASSERT(sizeof(VstEvent) == 32, "VstEvent size");
/* Six 4-byte fields (24 bytes) followed by eight 1-byte fields give 32 bytes, the same size as
   VstEvent. */
K27_ABI_ASSERT(sizeof(VstMidiEvent) == 32, "VstMidiEvent size");
K27_ABI_ASSERT(offsetof(VstMidiEvent, midiData) == 24, "midiData");
K27_ABI_ASSERT(offsetof(VstEvents, reserved) == 8, "VstEvents reserved");
/* numEvents at 0 is padded to 8 so that reserved and the pointer slots stay aligned. */
K27_ABI_ASSERT(offsetof(VstEvents, events) == 16, "VstEvents events");

K27_ABI_ASSERT(sizeof(VstFileType) == 408, "VstFileType size");
K27_ABI_ASSERT(offsetof(VstFileType, macType) == 128 && offsetof(VstFileType, dosType) == 136 &&
                   offsetof(VstFileType, unixType) == 144 &&
                   offsetof(VstFileType, mimeType1) == 152 &&
                   offsetof(VstFileType, mimeType2) == 280,
               "VstFileType offsets");

/* future ends at 1212, and the struct's 8-byte alignment rounds its size up to 1216. */
K27_ABI_ASSERT(sizeof(VstFileSelect) == 1216, "VstFileSelect size");
K27_ABI_ASSERT(offsetof(VstFileSelect, type) == 4, "type");
K27_ABI_ASSERT(offsetof(VstFileSelect, macCreator) == 8, "macCreator");
K27_ABI_ASSERT(offsetof(VstFileSelect, nbFileTypes) == 12, "nbFileTypes");
K27_ABI_ASSERT(offsetof(VstFileSelect, fileTypes) == 16, "fileTypes");
K27_ABI_ASSERT(offsetof(VstFileSelect, title) == 24, "title");
K27_ABI_ASSERT(offsetof(VstFileSelect, initialPath) == 1048, "initialPath");
K27_ABI_ASSERT(offsetof(VstFileSelect, returnPath) == 1056, "returnPath");
K27_ABI_ASSERT(offsetof(VstFileSelect, sizeReturnPath) == 1064, "sizeReturnPath");
K27_ABI_ASSERT(offsetof(VstFileSelect, returnMultiplePaths) == 1072, "returnMultiplePaths");
/* sizeReturnPath ends at 1068, so 4 bytes of padding put returnMultiplePaths at 1072. nbReturnPath
   ends at 1084, so reserved moves to 1088. */
K27_ABI_ASSERT(offsetof(VstFileSelect, nbReturnPath) == 1080, "nbReturnPath");
K27_ABI_ASSERT(offsetof(VstFileSelect, reserved) == 1088, "reserved");
K27_ABI_ASSERT(offsetof(VstFileSelect, future) == 1096, "future");
#endif

#endif /* K27_VST_AEFFECT_H */
