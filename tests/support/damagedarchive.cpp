/*
 * Damages one record, or one value in it, inside a binary keyed archive and returns the archive's
 * bytes. DamageRecord reads the plist and follows UIDs from $top's root to the NS.objects item
 * numbered element, which is the record list. From there it follows the list's item numbered
 * record to the record, and then finds the position of key in the record's NS.keys. The helpers
 * withEntry and withItem build changed copies of dictionaries and arrays. Only the touched objects
 * in the $objects table are replaced, and then the whole plist is written back. Any step that
 * finds a missing piece of that shape returns an empty string.
 */
#include "support/damagedarchive.h"

#include "platform/bplist.h"

#include <optional>

namespace testsupport {

namespace {

using platform::PlistValue;

// The dictionary with `key` set to value (added when absent) or, with no
// value, removed.
PlistValue withEntry(const PlistValue& dict, const QString& key, const std::optional<PlistValue>& value) {
    // Entries are copied in their order, and the matching key keeps its place. The flag set
    // records whether the key was replaced.
    PlistValue::Dictionary entries;
    bool set = false;
    for (const auto& [k, v] : dict.dictionaryEntries()) {
        if (k != key) {
            entries.emplace_back(k, v);
        } else if (value) {
            entries.emplace_back(k, *value);
            set = true;
        }
    }
    // A key that was absent is added at the end.
    if (value && !set) entries.emplace_back(key, *value);
    return PlistValue::dictionary(std::move(entries));
}

// Works on a copy of the items and swaps one of them, so the list given is left as it was.
PlistValue withItem(const PlistValue& list, size_t index, const PlistValue& item) {
    PlistValue::Array items = list.arrayItems();
    items[index] = item;
    return PlistValue::array(std::move(items));
}

// Item `index` of the NS.objects of the object at uid; 0 when there is none.
uint64_t listedUid(const PlistValue::Array& objects, uint64_t uid, size_t index) {
    // A UID past the table or an index past the list gives 0, which DamageRecord takes as a
    // missing shape.
    if (uid >= objects.size()) return 0;
    const PlistValue* list = objects[uid].find(u"NS.objects");
    if (!list || index >= list->arrayItems().size()) return 0;
    return list->arrayItems()[index].toUid();
}

} // namespace

// The four damages that hit the record itself return false. Every damage to a value or key returns
// true.
bool DamagesOneValue(RecordDamage damage) {
    switch (damage) {
    case RecordDamage::RecordIsAText:
    case RecordDamage::RecordNamesNoObject:
    case RecordDamage::RecordHasNoClass:
    case RecordDamage::RecordKeysOutnumberValues:
        return false;
    default:
        return true;
    }
}

const char* DamageName(RecordDamage damage) {
    switch (damage) {
    case RecordDamage::ValueNamesItsRecord: return "a value names its record";
    case RecordDamage::ValueNamesNoObject: return "a value names no object";
    case RecordDamage::ValueNamesNil: return "a value is nil";
    case RecordDamage::ValueNamesTheList: return "a value names the record list";
    case RecordDamage::ValueNamesTheRoot: return "a value names the root";
    case RecordDamage::ValueHasNoClass: return "a value has no class";
    case RecordDamage::ValueOfAMissingClass: return "a value's class is missing";
    case RecordDamage::KeyNamesNoObject: return "a key names no object";
    case RecordDamage::RecordIsAText: return "the record is a text";
    case RecordDamage::RecordNamesNoObject: return "the record names no object";
    case RecordDamage::RecordHasNoClass: return "the record has no class";
    case RecordDamage::RecordKeysOutnumberValues: return "the record has a key without a value";
    }
    // Reached only for a value outside the listed enumerators.
    return "";
}

std::string DamageRecord(const std::string& bytes, int element, int record, const QString& key,
                         RecordDamage damage) {
    const std::optional<PlistValue> plist = platform::readPlist(bytes);
    if (!plist || !plist->find(u"$objects") || !plist->find(u"$top")) return {};
    PlistValue::Array objects = plist->find(u"$objects")->arrayItems();
    const PlistValue* rootRef = plist->find(u"$top")->find(u"root");
    const uint64_t root = rootRef ? rootRef->toUid() : 0;
    // With element 1 and record 0, the root's NS.objects[1] names the list, and that list's
    // NS.objects[0] names the record.
    const uint64_t list = listedUid(objects, root, size_t(element));
    const uint64_t rec = listedUid(objects, list, size_t(record));
    if (root == 0 || list == 0 || rec == 0 || rec >= objects.size()) return {};
    const PlistValue page = objects[rec];
    const PlistValue* keys = page.find(u"NS.keys");
    const PlistValue* values = page.find(u"NS.objects");
    if (!keys || !values) return {};
    size_t k = 0;
    // Resolves key i to its text. A UID past the table gives an empty QString, which can match
    // only an empty key.
    auto keyText = [&](size_t i) {
        const uint64_t uid = keys->arrayItems()[i].toUid();
        return uid < objects.size() ? objects[uid].toString() : QString();
    };
    while (k < keys->arrayItems().size() && keyText(k) != key) ++k;
    // No key with that text means no value to damage.
    if (k == keys->arrayItems().size()) return {};
    // It lies 100 past the table, so it stays beyond the table after setValueToNew appends one
    // object: with 40 objects it is 140.
    const uint64_t beyond = objects.size() + 100;
    // Always rebuilds from the original page, so each case changes exactly one item of NS.objects.
    auto setValue = [&](uint64_t uid) {
        objects[rec] = withEntry(page, QStringLiteral("NS.objects"), withItem(*values, k, PlistValue::uid(uid)));
    };
    // The new object's UID is its index, the last one in the table.
    auto setValueToNew = [&](PlistValue object) {
        objects.push_back(std::move(object));
        setValue(objects.size() - 1);
    };
    const PlistValue text = PlistValue::string(QStringLiteral("damaged"));
    switch (damage) {
    case RecordDamage::ValueNamesItsRecord: setValue(rec); break;
    case RecordDamage::ValueNamesNoObject: setValue(beyond); break;
    case RecordDamage::ValueNamesNil: setValue(0); break;
    case RecordDamage::ValueNamesTheList: setValue(list); break;
    case RecordDamage::ValueNamesTheRoot: setValue(root); break;
    case RecordDamage::ValueHasNoClass:
        // A string-like object with no $class key.
        setValueToNew(PlistValue::dictionary({{QStringLiteral("NS.string"), text}}));
        break;
    case RecordDamage::ValueOfAMissingClass:
        setValueToNew(PlistValue::dictionary(
            {{QStringLiteral("NS.string"), text}, {QStringLiteral("$class"), PlistValue::uid(beyond)}}));
        break;
    case RecordDamage::KeyNamesNoObject:
        objects[rec] = withEntry(page, QStringLiteral("NS.keys"), withItem(*keys, k, PlistValue::uid(beyond)));
        break;
    case RecordDamage::RecordIsAText:
        // The list now names a new text object in place of the record; the old record object stays
        // in the table, though the list no longer names it.
        objects.push_back(text);
        // Finding NS.objects cannot fail here, since listedUid already read it to reach the
        // record.
        objects[list] = withEntry(objects[list], QStringLiteral("NS.objects"),
                                  withItem(*objects[list].find(u"NS.objects"), size_t(record),
                                           PlistValue::uid(objects.size() - 1)));
        break;
    case RecordDamage::RecordNamesNoObject:
        objects[list] = withEntry(objects[list], QStringLiteral("NS.objects"),
                                  withItem(*objects[list].find(u"NS.objects"), size_t(record), PlistValue::uid(beyond)));
        break;
    case RecordDamage::RecordHasNoClass: objects[rec] = withEntry(page, QStringLiteral("$class"), std::nullopt); break;
    case RecordDamage::RecordKeysOutnumberValues: {
        // Repeating key k at the end leaves NS.keys one item longer than NS.objects.
        PlistValue::Array more = keys->arrayItems();
        more.push_back(more[k]);
        objects[rec] = withEntry(page, QStringLiteral("NS.keys"), PlistValue::array(std::move(more)));
        break;
    }
    }
    // Only $objects is replaced, and $top and the other top-level entries are kept.
    const PlistValue damaged = withEntry(*plist, QStringLiteral("$objects"), PlistValue::array(std::move(objects)));
    const std::optional<QByteArray> out = platform::writeBinaryPlist(damaged);
    // A failed write also gives an empty string, the same as a missing shape.
    return out ? std::string(out->constData(), size_t(out->size())) : std::string();
}

} // namespace testsupport
