// Error numbers and our own short texts for them.
#include "platform/error.h"

#include "platform/strings.h"

namespace gp {

// Turns an error number into an exception that carries the number, a UTF-16 description and a
// ready UTF-8 message. A raiser that gives only a number gets its description from the switch
// here; one that gives its own text bypasses the switch, and that text is kept as it is. The case
// labels must stay distinct numbers, or the switch does not compile.
std::u16string errorText(int32_t number) {
  switch (number) {
    case err::InvalidCall: return u"Invalid procedure call or argument";
    case err::Overflow: return u"Overflow";
    case err::OutOfMemory: return u"Out of memory";
    case err::SubscriptOutOfRange: return u"Subscript out of range";
    case err::TypeMismatch: return u"Type mismatch";
    case err::ObjectRequired: return u"Object variable not set";
    case err::InvalidUseOfNull: return u"Invalid use of Null";
    case err::InvalidPropertyValue: return u"Invalid property value";
    case err::PropertyReadOnly: return u"The property is read-only";
    case err::PropertyWriteOnly: return u"The property is write-only";
    case err::ObjectDoesNotSupport: return u"Object doesn't support this property or method";
    case err::ArgumentNotOptional: return u"Argument not optional";
    case err::WrongNumberOfArguments: return u"Wrong number of arguments";
    case err::NoCurrentRecord: return u"No current record.";
    case err::FileNotFound: return u"Could not find the database file.";
    case err::UnknownFieldInCriteria: return u"The criteria name an unknown field.";
    case err::CriteriaSyntax: return u"Syntax error in criteria expression.";
    case err::TableNotFound: return u"The record source names no table or query.";
    case err::NoIsam: return u"No database engine for this connection string.";
    case err::InvalidOperation: return u"The record source is not one read-only query.";
    case err::OperationNotSupported: return u"Operation is not supported for this type of object.";
    case err::NotInCollection: return u"Item not found in this collection.";
    case err::CriteriaTypeMismatch: return u"Data type mismatch in criteria expression.";
    case err::DatabaseError: return u"The database could not be read.";
    case err::OpeningStopped: return u"The opening of the list was stopped.";
    case err::TooFewParameters: return u"The record source has a parameter that nothing gives a value to.";
    case err::OdbcCallFailed: return u"ODBC--call failed.";
    case err::OdbcConnectFailed: return u"ODBC--connection failed.";
    case err::CannotOpenFile: return u"The database file cannot be opened.";
    case err::UnrecognizedFormat: return u"Unrecognized database format.";
    // Any number without a case ends here, NotPersistable (330) included, so a new constant in err
    // reads as this general text until it gets a case above.
    default: return u"Application-defined or object-defined error";
  }
}

// Delegates, so both ways of raising build what_ in one place: Error(6) gets "Overflow" as its
// description and "6: Overflow" from what().
Error::Error(int32_t number) : Error(number, errorText(number)) {}

Error::Error(int32_t number, std::u16string description)
    : number_(number), description_(std::move(description)) {
  // Built from the member because the parameter has been moved from by now. Building it here also
  // lets what() stay noexcept and return a pointer that lasts as long as this object.
  what_ = std::to_string(number_) + ": " + utf8(description_);
}

}  // namespace gp
