// The platform's "current error": one error type carrying an error number and its text.
// Every failure the control, its children or the platform layer raises is a gp::Error;
// each handler's catch site decides between swallowing and reporting it.
#pragma once
#include <cstdint>
#include <exception>
#include <string>

namespace gp {

// Error numbers raised by this system. The data engine's numbers are those callers test.
namespace err {
inline constexpr int32_t InvalidCall = 5;            // invalid procedure call or argument
inline constexpr int32_t Overflow = 6;
inline constexpr int32_t OutOfMemory = 7;
inline constexpr int32_t SubscriptOutOfRange = 9;
inline constexpr int32_t TypeMismatch = 13;
inline constexpr int32_t ObjectRequired = 91;        // object variable not set (no recordset)
inline constexpr int32_t InvalidUseOfNull = 94;
inline constexpr int32_t NotPersistable = 330;       // a value no property store can hold (a recordset)
inline constexpr int32_t InvalidPropertyValue = 380;
inline constexpr int32_t PropertyReadOnly = 383;      // set not supported (read-only property)
inline constexpr int32_t PropertyWriteOnly = 394;     // get not supported
inline constexpr int32_t ObjectDoesNotSupport = 438; // object doesn't support this property or method
inline constexpr int32_t ArgumentNotOptional = 449;
inline constexpr int32_t WrongNumberOfArguments = 450;
inline constexpr int32_t NoCurrentRecord = 3021;
inline constexpr int32_t FileNotFound = 3024;         // the database file cannot be found
inline constexpr int32_t UnknownFieldInCriteria = 3070;
inline constexpr int32_t CriteriaSyntax = 3075;
inline constexpr int32_t TableNotFound = 3078;
inline constexpr int32_t NoIsam = 3170;               // Connect names no engine we have
inline constexpr int32_t InvalidOperation = 3219;     // e.g. a record source that is not one SELECT
inline constexpr int32_t OperationNotSupported = 3251;
inline constexpr int32_t NotInCollection = 3265;      // no field of that name or index
inline constexpr int32_t CriteriaTypeMismatch = 3464;
inline constexpr int32_t DatabaseError = 3049;        // the engine failed to read the database
inline constexpr int32_t OpeningStopped = 3059;       // an opening cancelled, or past its time limit
inline constexpr int32_t TooFewParameters = 3061;     // a record source with a parameter nothing fills
inline constexpr int32_t OdbcCallFailed = 3146;       // a call through ODBC failed
inline constexpr int32_t OdbcConnectFailed = 3151;    // an ODBC connection could not be made
inline constexpr int32_t CannotOpenFile = 3051;       // the file exists but cannot be opened or read
inline constexpr int32_t UnrecognizedFormat = 3343;   // the file is no database format we read
}  // namespace err

// Our own short text for a number we raise; "Application-defined or object-defined error"
// for others.
std::u16string errorText(int32_t number);

class Error : public std::exception {
 public:
  explicit Error(int32_t number);                          // with errorText(number)
  Error(int32_t number, std::u16string description);
  int32_t number() const noexcept { return number_; }
  const std::u16string& description() const noexcept { return description_; }
  const char* what() const noexcept override { return what_.c_str(); }

 private:
  int32_t number_;
  std::u16string description_;
  std::string what_;  // UTF-8 copy for std::exception
};

}  // namespace gp
