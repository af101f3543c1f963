#pragma once
// Hand-made damage in a binary keyed archive whose root is a list of
// elements, as the serialized card and board documents write it: one
// record (a card page, a board item) of a record list, or one value in it,
// made to point where no archive that reads whole points.
#include <QString>

#include <string>

namespace testsupport {

enum class RecordDamage {
    // The value under the key names...
    ValueNamesItsRecord,    // the record itself
    ValueNamesNoObject,     // an object beyond the object table
    ValueNamesNil,          // UID 0
    ValueNamesTheList,      // the list that holds the record
    ValueNamesTheRoot,      // the root list
    ValueHasNoClass,        // a new object without $class
    ValueOfAMissingClass,   // a new object whose $class is beyond the table
    KeyNamesNoObject,       // the key itself names nothing
    // The record itself...
    RecordIsAText,          // the list names a text in its place
    RecordNamesNoObject,    // the list names an object beyond the table
    RecordHasNoClass,       // its $class is gone
    RecordKeysOutnumberValues,  // NS.keys holds one more than NS.objects
};

// Whether the damage leaves the record readable, only one value left out.
bool DamagesOneValue(RecordDamage damage);
const char* DamageName(RecordDamage damage);

// The archive `bytes` with record `record` of the list at root element
// `element` damaged; value damage hits the value stored under `key`. Empty
// when the archive does not have that shape.
std::string DamageRecord(const std::string& bytes, int element, int record, const QString& key,
                         RecordDamage damage);

// Every kind of damage, in the order above.
inline constexpr RecordDamage kEveryRecordDamage[] = {
    RecordDamage::ValueNamesItsRecord, RecordDamage::ValueNamesNoObject,   RecordDamage::ValueNamesNil,
    RecordDamage::ValueNamesTheList,   RecordDamage::ValueNamesTheRoot,    RecordDamage::ValueHasNoClass,
    RecordDamage::ValueOfAMissingClass, RecordDamage::KeyNamesNoObject,    RecordDamage::RecordIsAText,
    RecordDamage::RecordNamesNoObject, RecordDamage::RecordHasNoClass, RecordDamage::RecordKeysOutnumberValues,
};

} // namespace testsupport
