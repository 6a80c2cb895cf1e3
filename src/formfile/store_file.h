// A form's property stores kept in one JSON file: each control of the form with its name,
// build, position and the settings the control wrote, every value recorded with its
// variant type so that it comes back as the same variant (an I2 stays an I2, a Null a
// Null). Hosts use it to save and open forms; the control only sees a PropertyStore.
//
// File format (UTF-8 JSON, written with two-space indentation):
//
//   {
//     "format": "gridpick-form",
//     "version": 1,
//     "controls": [
//       { "name": "GridPick1",           required, unique on the form (case ignored)
//         "build": "1.96",               "1.96" or "1.80"
//         "left": 120, "top": 120,       optional numbers, twips, within +-1000000
//         "width": 2580, "height": 300,  optional numbers, twips, 0 to 1000000
//         "properties": { "<key>": <value>, ... } }     in the order written
//     ]
//   }
//
// A <value> is an object whose "type" names the variant type:
//   {"type":"Empty"}   {"type":"Null"}   {"type":"Nothing"}      (no object)
//   {"type":"Boolean","value":true}      true / false, or a raw 16-bit number
//   {"type":"I2","value":-5}             whole number, 16-bit range
//   {"type":"I4","value":-2147483643}    whole number, 32-bit range (colours too)
//   {"type":"R4","value":0.1}            number in single range, or "NaN", "Infinity", "-Infinity"
//   {"type":"R8","value":0.1}            number, or those three texts
//   {"type":"Currency","value":"12.3456"}  decimal text, at most 4 decimals
//   {"type":"Date","value":45000.5}      days since 30 December 1899, time as the fraction;
//                                        any number, or those three texts
//   {"type":"String","value":"text"}     a lone UTF-16 surrogate as its escape, "\uD800"
//   {"type":"Font","name":"Arial","size":9.75,"bold":false,"italic":false,"underline":false,
//    "strikethrough":false,"weight":400,"charset":0}
//        "name" (may be empty: the host's default face) and "size" (above 0, at most 2048)
//        required; the others optional (Font defaults), "weight" 0 to 1000, "charset" 0
//        to 255; "weight", when given, decides boldness, otherwise "bold" does
//   {"type":"Picture","pictureType":1,"bmp":"<base64 of an uncompressed 32-bit BMP>"}
//        "pictureType" any 16-bit number
// No other member may appear in a value, and no key twice in any object. No object holds
// more than 256 members, no list more than 4096 elements, nothing nests deeper than 32,
// and no file is larger than 64 MiB.
//
// Loading checks the whole file before it hands anything back: a file that is missing,
// unreadable, not JSON, or not of this shape gives a gp::Error whose text names the file
// and the place (e.g. `controls[0].properties.BackColor.value`), so no control is created
// from a damaged file and the file is never touched. A value that is well-formed but does
// not suit its property (a String "maybe" under "Locked") loads, and the control's restore
// step reports it when it converts the value.
//
// What the writer writes, the reader reads: a form beyond those bounds, a font the reader
// would refuse or a setting without a name is refused before the disk is touched.
//
// Saving writes a temporary file beside the target, flushes it to the disk and renames it
// over the target, then flushes the folder, so a failed save (a full disk, the size limit
// for files) leaves the old file as it was and no temporary file. Only a regular file is
// replaced (through a link, the file it points to); a read-only one is not.
//
// Each control's settings are a MemoryStore (platform/memory_store.h), which keeps every
// value it is given, defaults included, so a saved form lists each setting of each
// control; on reading, an absent key gives the caller's default, so a hand-made file may
// leave settings out.
#pragma once
#include <cstdint>
#include <filesystem>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "platform/build.h"
#include "platform/error.h"
#include "platform/memory_store.h"

namespace gp {

// Error numbers of the form file.
namespace formerr {
inline constexpr int32_t FileNotFound = 53;      // the form file does not exist
inline constexpr int32_t FileAccess = 75;        // it cannot be read, or the save failed
inline constexpr int32_t NotPersistable = err::NotPersistable;  // a value the file cannot hold (a recordset)
inline constexpr int32_t BadFormat = 321;        // the file is damaged or of another shape
}  // namespace formerr

// A form's control's settings: the property store in memory, filled by the reader and
// read by the writer.
using FileStore = MemoryStore;

struct FormControl {
  std::string name;
  Build build = Build::V196;
  std::optional<double> left, top, width, height;
  FileStore properties;
};

struct FormFile {
  std::vector<FormControl> controls;
  // Without regard to case; nullptr when there is none.
  FormControl* find(std::string_view name);
};

// Reads and checks a form file (see above). Errors: 53 missing, 75 unreadable, 321
// damaged; the text names the file and the place.
FormFile loadFormFile(const std::filesystem::path& path);
// What a script's `load` places: every control of the file at `path` (UTF-16), or only the
// one named `only` (without regard to case) when it is not empty. The whole file is read
// and checked first. Errors: those of loadFormFile, and 321 when the file holds no
// control, or none of that name.
FormFile loadFormControls(const std::u16string& path, const std::u16string& only);
// Writes the form through a temporary file and a rename. Error 75 when the save fails (the
// old file stays): the target is not a regular file, a link to nothing or read-only, or
// the disk refuses; 330 for a value that cannot be saved; 321 for a form that breaks the
// file's rules (duplicate or empty names, too many controls or settings, too large).
void saveFormFile(const std::filesystem::path& path, const FormFile& form);

// The same without a file; `source` names the text in error messages.
FormFile parseFormText(std::string_view json, const std::string& source);
std::string formText(const FormFile& form);

// Base64 (standard alphabet, with padding). decode throws Error 321 for text that is not
// base64.
std::string base64Encode(std::span<const uint8_t> bytes);
std::vector<uint8_t> base64Decode(std::string_view text);

}  // namespace gp
