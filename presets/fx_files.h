// Preset files in bytes: FXB banks (every program) and FXP programs (one), all numeric fields
// big-endian. This module knows the layout, checks it with the plug-in's result codes and turns
// bytes into program records and back; opening, choosing and writing files is the caller's.
//
// Layout of a program record (alone in an .fxp file, or one of the records of an .fxb file):
//   0 "CcnK", 4 size of everything behind this field, 8 "FxCk", 12 format version 1,
//   16 plug-in identifier, 20 plug-in version, 24 parameter count, 28 name (28 bytes, bytes
//   24..27 always zero), 56 the values as 32-bit floats.
// Layout of a bank: 0 "CcnK", 4 size, 8 "FxBk", 12 format version 1, 16 identifier, 20 version,
//   24 program count, 28 reserved (128 zero bytes), 156 the program records.
#pragma once

#include "presets/program_record.h"

#include <cstddef>
#include <cstdint>
#include <span>

namespace k27::presets {

// What loadFXB does.
enum BankLoadMode : int32_t {
    LoadDefaultBankQuietly = 0, // the default bank file into the store, no notifications
    LoadDefaultBank = 1,        // the default bank file, applied program by program
    LoadChosenBank = 2,         // a bank file the user chooses, applied program by program
    RestoreFactoryBank = 3,     // the factory programs, without a file
};

// What saveFXB does.
enum BankSaveMode : int32_t {
    SaveFactoryAsDefaultBank = 0, // reset the store to the factory programs, write the default
    SaveDefaultBank = 1,          // the store to the default bank file
    SaveChosenBank = 2,           // the store to a file the user chooses
};

// What getUserPath asks the host's file selector for.
enum FileChoice : int32_t {
    ChooseBankToSave = 0,
    ChooseBankToLoad = 1,
    ChooseProgramToSave = 2,
    ChooseProgramToLoad = 3,
};

constexpr int32_t fourCharCode(const char (&text)[5]) {
    return static_cast<int32_t>((static_cast<uint32_t>(static_cast<unsigned char>(text[0])) << 24) |
                                (static_cast<uint32_t>(static_cast<unsigned char>(text[1])) << 16) |
                                (static_cast<uint32_t>(static_cast<unsigned char>(text[2])) << 8) |
                                static_cast<uint32_t>(static_cast<unsigned char>(text[3])));
}

constexpr int32_t kChunkMagic = fourCharCode("CcnK");
constexpr int32_t kBankMagic = fourCharCode("FxBk");
constexpr int32_t kProgramMagic = fourCharCode("FxCk");
constexpr int32_t kFormatVersion = 1;
constexpr int32_t kFileNameSize = 28;
constexpr size_t kProgramHeaderSize = 56; // up to the values
constexpr size_t kBankHeaderSize = 156;   // up to the first record

// The plug-in whose files these are: identifier, version and counts. The checks compare a file
// against it.
struct FileFormat {
    int32_t pluginId;
    int32_t pluginVersion;
    int32_t numPrograms;
    int32_t numParams;

    constexpr size_t programSize() const {
        return kProgramHeaderSize + 4 * static_cast<size_t>(numParams);
    }
    constexpr size_t bankSize() const {
        return kBankHeaderSize + static_cast<size_t>(numPrograms) * programSize();
    }
};

// This plug-in's files.
constexpr FileFormat kK27Format{fourCharCode("Wq5k"), 1, kNumPrograms, kNumParams};
constexpr int32_t kProgramFileSize = static_cast<int32_t>(kK27Format.programSize()); // 144
constexpr int32_t kBankFileSize = static_cast<int32_t>(kK27Format.bankSize());       // 18588
static_assert(kProgramFileSize == 144 && kBankFileSize == 18588);

// Result codes of the checks: the first check a bank header or a program record fails.
enum FileCheck : int32_t {
    FileValid = 0,
    BankNoChunkMagic = -10300,
    BankWrongSize = -10301,
    BankNoBankMagic = -10302,
    BankWrongFormatVersion = -10303,
    BankOtherPlugin = -10304,
    BankOtherPluginVersion = -10305,
    BankWrongProgramCount = -10306,
    BankReservedNotZero = -10307,
    ProgramNoChunkMagic = -10308,
    ProgramWrongSize = -10309,
    ProgramNoProgramMagic = -10310,
    ProgramWrongFormatVersion = -10311,
    ProgramOtherPlugin = -10312,
    ProgramOtherPluginVersion = -10313,
    ProgramNameTooLong = -10314,
    ProgramWrongParamCount = -10315,
};

// A big-endian 32-bit field at `offset` of `bytes` (which must hold it).
int32_t fieldAt(std::span<const uint8_t> bytes, size_t offset);

// The checks, in the plug-in's order. The spans must hold a bank header (kBankHeaderSize) or a
// whole record (format.programSize()).
int32_t checkBankHeader(std::span<const uint8_t> header, const FileFormat& format = kK27Format);
int32_t checkProgram(std::span<const uint8_t> record, const FileFormat& format = kK27Format);

// The record of program `n` inside a bank's bytes (which must hold it).
std::span<const uint8_t> bankRecord(std::span<const uint8_t> bank, int32_t n,
                                    const FileFormat& format = kK27Format);

// A checked record's name field and its values in machine order (format.numParams of them).
void readProgramFields(std::span<const uint8_t> record, char (&name)[kFileNameSize],
                       std::span<float> values, const FileFormat& format = kK27Format);

// A checked record of this plug-in as a program record: the values as they are, the name cut
// at 23 characters (the zero bytes 24..27 of the field guarantee the end).
void readProgram(std::span<const uint8_t> record, ProgramRecord& out);

// The outcome of reading a bank: the records in front of the first broken one are usable.
struct BankRead {
    int32_t failure; // 0, or the code of the first failed check
    int32_t usable;  // records read into the output, from the first
};

// A bank of this plug-in from memory (at least kBankFileSize bytes; anything behind them is
// ignored; fewer fail the first check); the usable records go to out[0..usable).
BankRead parseBank(std::span<const uint8_t> bytes, std::span<ProgramRecord, kNumPrograms> out);
// A program file of this plug-in from memory (at least kProgramFileSize bytes); 0 or the
// code of the failed check; `out` is only written when the record is valid.
int32_t parseProgram(std::span<const uint8_t> bytes, ProgramRecord& out);

// A record or a bank as file bytes. The name is written as it stands, with every byte behind
// its end zero; the caller brings it into the form it wants on disk.
void writeProgram(const ProgramRecord& record, std::span<uint8_t, kProgramFileSize> out);
void writeBank(std::span<const ProgramRecord, kNumPrograms> records,
               std::span<uint8_t, kBankFileSize> out);
// The bank's header alone, and where the record of program `n` goes: for writers that fill a
// bank record by record.
void writeBankHeader(std::span<uint8_t> out); // kBankHeaderSize bytes
std::span<uint8_t, kProgramFileSize> bankRecord(std::span<uint8_t, kBankFileSize> bank, int32_t n);

} // namespace k27::presets
