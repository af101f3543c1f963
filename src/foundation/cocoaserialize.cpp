#include "foundation/cocoaserialize.h"

#include <algorithm>
#include <array>
#include <deque>
#include <stdexcept>
#include <type_traits>
#include <unordered_map>
#include <utility>

#include "foundation/enigma.h"
#include "platform/files.h"
#include "platform/yield.h"

#include <charconv>
#include <chrono>
#include <cmath>
#include <limits>

using platform::ArchiveValue;

namespace {

// Seconds from 1970-01-01 to 2001-01-01 (the reference date of NSDate).
constexpr int64_t kNSDateEpochOffset = 978307200;

// The last key of a card page that holds no extra texts.
constexpr int64_t kCardExtraCountKey = 61;
constexpr int64_t kCardAttrTextKey = 44;
constexpr int64_t kBoardAttrTextKey = 24;
constexpr int64_t kBoardTagKey = 31;
constexpr int64_t kBoardLastKey = 31;

bool isCardTextKey(int64_t k) {
    return k == 3 || k == 4 || k == 35 || k == 36 || k == 43 || k > kCardExtraCountKey;
}

template <typename Char>
bool isDigit(Char c) { return c >= Char('0') && c <= Char('9'); }

// The number a text begins with (leading blanks skipped; sign, digits,
// fraction, exponent), read independently of the locale; 0 when it begins
// with no number. Works on UTF-8 bytes and on UTF-16 units alike.
template <typename Char>
double leadingNumberOf(std::basic_string_view<Char> s) {
    size_t i = 0;
    while (i < s.size() && (s[i] == Char(' ') || s[i] == Char('\t'))) ++i;
    bool negative = false;
    if (i < s.size() && (s[i] == Char('+') || s[i] == Char('-'))) {
        negative = s[i] == Char('-');
        ++i;
    }
    // Plain whole numbers, what the writers put there, need no parser.
    const size_t start = i;
    uint64_t whole = 0;
    while (i < s.size() && isDigit(s[i]) && i - start < 18) whole = whole * 10 + uint64_t(s[i++] - Char('0'));
    const bool more = i < s.size() && (isDigit(s[i]) || s[i] == Char('.') || s[i] == Char('e') || s[i] == Char('E'));
    if (i > start && !more) return negative ? -double(whole) : double(whole);

    // Anything else: collect the number's characters (ASCII only) and parse.
    i = start;
    std::string text;
    size_t digits = 0;
    while (i < s.size() && isDigit(s[i])) text.push_back(char(s[i++])), ++digits;
    if (i + 1 < s.size() && s[i] == Char('.') && isDigit(s[i + 1])) {
        text.push_back('.');
        ++i;
        while (i < s.size() && isDigit(s[i])) text.push_back(char(s[i++])), ++digits;
    }
    if (digits == 0) return 0.0;
    bool negativeExponent = false;
    if (i < s.size() && (s[i] == Char('e') || s[i] == Char('E'))) {
        size_t j = i + 1;
        std::string exponent = "e";
        if (j < s.size() && (s[j] == Char('+') || s[j] == Char('-'))) {
            negativeExponent = s[j] == Char('-');
            if (negativeExponent) exponent.push_back('-');
            ++j;
        }
        if (j < s.size() && isDigit(s[j])) {
            while (j < s.size() && isDigit(s[j])) exponent.push_back(char(s[j++]));
            text += exponent;
        }
    }
    double value = 0.0;
    auto res = std::from_chars(text.data(), text.data() + text.size(), value, std::chars_format::general);
    if (res.ec == std::errc::result_out_of_range)
        value = negativeExponent ? 0.0 : std::numeric_limits<double>::infinity();
    else if (res.ec != std::errc())
        value = 0.0;
    return negative ? -value : value;
}

double leadingNumber(std::string_view s) { return leadingNumberOf(s); }
double leadingNumber(const QString& s) {
    return leadingNumberOf(std::u16string_view(reinterpret_cast<const char16_t*>(s.utf16()), size_t(s.size())));
}

int64_t truncToInt64(double d) {
    if (std::isnan(d)) return 0;
    d = std::trunc(d);
    if (d >= 9223372036854775807.0) return std::numeric_limits<int64_t>::max();
    if (d <= -9223372036854775808.0) return std::numeric_limits<int64_t>::min();
    return static_cast<int64_t>(d);
}

using platform::KeyedArchiveWriter;
using Uid = KeyedArchiveWriter::Uid;

QString text(const std::string& s) { return QString::fromUtf8(s.data(), qsizetype(s.size())); }

// The decimal text of a whole number. Record keys and most stored numbers
// are small, and every record names the same few: those texts are made
// once and shared, so that the archive finds them by their buffer.
QString decimalText(int64_t value) {
    static const std::vector<QString> small = [] {
        std::vector<QString> made;
        for (int k = 0; k < 256; ++k) made.push_back(QString::number(k));
        return made;
    }();
    if (value >= 0 && value < int64_t(small.size())) return small[size_t(value)];
    return QString::number(value);
}

// The class chains of the documents' containers, as the archiver names
// them (made on first use, once the archiver's own constants exist).
const QStringList& mutableArrayChain() {
    static const QStringList chain = ArchiveValue::mutableArray().classes();
    return chain;
}

const QStringList& mutableDictionaryChain() {
    static const QStringList chain = ArchiveValue::mutableDictionary().classes();
    return chain;
}

} // namespace

// ---------------------------------------------------------------------------
// Record values

int64_t CocoaSerialize::Value::toInt64() const {
    if (auto p = std::get_if<int64_t>(&v_)) return *p;
    if (auto p = std::get_if<double>(&v_)) return truncToInt64(*p);
    if (auto p = textIf()) return truncToInt64(leadingNumber(*p));
    return 0;
}

double CocoaSerialize::Value::toDouble() const {
    if (auto p = std::get_if<int64_t>(&v_)) return static_cast<double>(*p);
    if (auto p = std::get_if<double>(&v_)) return *p;
    if (auto p = textIf()) return leadingNumber(*p);
    return 0.0;
}

std::string CocoaSerialize::Value::toText() const {
    if (auto p = textIf()) return *p;
    if (auto p = std::get_if<int64_t>(&v_)) return std::to_string(*p);
    if (auto p = std::get_if<double>(&v_)) {
        char buf[64];
        auto res = std::to_chars(buf, buf + sizeof buf, *p);
        return std::string(buf, res.ptr);
    }
    return {};
}

CocoaSerialize::AttrHandle CocoaSerialize::Value::attrText() const {
    if (auto p = std::get_if<AttrHandle>(&v_)) return *p;
    return nullptr;
}

bool operator==(const CocoaSerialize::Value& a, const CocoaSerialize::Value& b) {
    // Texts held in place and shared ones alike.
    if (a.isText() || b.isText()) return a.isText() && b.isText() && *a.textIf() == *b.textIf();
    if (a.v_.index() != b.v_.index()) return false;
    if (a.isAttrText()) {
        const auto& x = std::get<CocoaSerialize::AttrHandle>(a.v_);
        const auto& y = std::get<CocoaSerialize::AttrHandle>(b.v_);
        if (!x || !y) return !x && !y;
        return *x == *y;
    }
    return a.v_ == b.v_;
}

// ---------------------------------------------------------------------------
// Records

CocoaSerialize::Record::Record(std::initializer_list<value_type> entries) {
    for (const auto& [key, value] : entries) (*this)[key] = value;
}

CocoaSerialize::Record::const_iterator CocoaSerialize::Record::lower_bound(int64_t key) const {
    // Records mostly hold keys 0, 1, 2, ... in order: key k sits at k.
    if (key >= 0 && uint64_t(key) < m_entries.size() && m_entries[size_t(key)].first == key)
        return m_entries.begin() + key;
    return std::lower_bound(m_entries.begin(), m_entries.end(), key,
                            [](const value_type& e, int64_t k) { return e.first < k; });
}

CocoaSerialize::Record::iterator CocoaSerialize::Record::lower_bound(int64_t key) {
    return m_entries.begin() + (std::as_const(*this).lower_bound(key) - m_entries.cbegin());
}

CocoaSerialize::Record::const_iterator CocoaSerialize::Record::find(int64_t key) const {
    auto it = lower_bound(key);
    return it != m_entries.end() && it->first == key ? it : m_entries.end();
}

CocoaSerialize::Record::iterator CocoaSerialize::Record::find(int64_t key) {
    auto it = lower_bound(key);
    return it != m_entries.end() && it->first == key ? it : m_entries.end();
}

CocoaSerialize::Value& CocoaSerialize::Record::at(int64_t key) {
    auto it = find(key);
    if (it == end()) throw std::out_of_range("CocoaSerialize::Record::at");
    return it->second;
}

const CocoaSerialize::Value& CocoaSerialize::Record::at(int64_t key) const {
    auto it = find(key);
    if (it == end()) throw std::out_of_range("CocoaSerialize::Record::at");
    return it->second;
}

CocoaSerialize::Value& CocoaSerialize::Record::operator[](int64_t key) {
    // A record built key after key grows at its end.
    static const value_type blank;
    if (m_entries.empty() || m_entries.back().first < key) {
        m_entries.push_back(blank);
        m_entries.back().first = key;
        return m_entries.back().second;
    }
    auto it = lower_bound(key);
    if (it != m_entries.end() && it->first == key) return it->second;
    // A blank entry copied in, then keyed (building one in place trips a
    // false "maybe uninitialized" warning of GCC 12 on the variant).
    it = m_entries.insert(it, blank);
    it->first = key;
    return it->second;
}

size_t CocoaSerialize::Record::erase(int64_t key) {
    auto it = find(key);
    if (it == end()) return 0;
    m_entries.erase(it);
    return 1;
}

// ---------------------------------------------------------------------------
// Writing and reading the file

void CocoaSerialize::InitArray() {
    OutAry = RootArray();
    OutAry.archive.emplace();
    OutAry.uid = OutAry.archive->object(2);
}

// The archive's objects follow Apple's archiver's order for the root
// array and its elements written depth first: the root's entry first, each
// element's objects in turn, and the class of mutable arrays after the
// first element's items.
template <typename Item>
void CocoaSerialize::addElement(std::size_t count, Item item) {
    if (!OutAry.archive) return;  // no root array yet: the element is lost
    KeyedArchiveWriter& w = *OutAry.archive;
    const Uid uid = w.object(2);
    const KeyedArchiveWriter::Value list = w.referenceList(count);
    for (std::size_t k = 0; k < count; ++k) {
        if (stopRequested()) return;  // the archive is never written
        w.setItem(list, k, item(k));
    }
    w.setArrayFields(uid, list, w.classRef(mutableArrayChain()));
    OutAry.elements.push_back(uid);
}

bool CocoaSerialize::stopRequested() {
    if (!m_stopped && m_stop && m_stop()) m_stopped = true;
    return m_stopped;
}

void CocoaSerialize::closeRoot() {
    if (!OutAry.archive) return;
    KeyedArchiveWriter& w = *OutAry.archive;
    const KeyedArchiveWriter::Value list = w.referenceList(OutAry.elements.size());
    for (std::size_t k = 0; k < OutAry.elements.size(); ++k) w.setItem(list, k, OutAry.elements[k]);
    w.setArrayFields(OutAry.uid, list, w.classRef(mutableArrayChain()));
    w.setRoot(OutAry.uid);
}

const KeyedArchiveWriter& CocoaSerialize::closedArchive() {
    closeRoot();
    static const KeyedArchiveWriter nil;
    return OutAry.archive ? *OutAry.archive : nil;
}

std::optional<QByteArray> CocoaSerialize::ArchiveData() { return closedArchive().binary(); }

bool CocoaSerialize::SaveData(const std::string& path, bool hideExtension,
                              const std::optional<QDateTime>& created) {
    if (path.empty() || stopRequested()) return false;
    const KeyedArchiveWriter& archive = closedArchive();
    // The archive goes to the file a piece at a time: it is never held
    // whole in memory beside its objects. A stop ends the producer, and the
    // file is not replaced.
    const auto produce = [&](const platform::WritePiece& write) {
        return archive.writeBinary(
            [&](const char* bytes, std::size_t size) { return !stopRequested() && write(bytes, size); },
            [&] { return stopRequested(); });
    };
    if (!platform::writeFileAtomic(platform::FolderItem(path), produce)) return false;
    SetFileAttributes(path, hideExtension, created);
    return true;
}

void CocoaSerialize::SetFileAttributes(const std::string& path, bool hideExtension,
                                       const std::optional<QDateTime>& created) {
    platform::FolderItem file(path);
    // No Linux file system keeps an extension-hidden flag: it reads as
    // visible whatever is asked here.
    (void)hideExtension;
    if (!created || !created->isValid()) return;
    ArchiveValue date = ConvDateToNSDate(*created);
    if (date.kind() != ArchiveValue::Kind::Date) return;
    const auto secs = static_cast<int64_t>(std::llround(date.toDate())) + kNSDateEpochOffset;
    file.setCreationDate(std::chrono::system_clock::time_point(std::chrono::seconds(secs)));
}

ArchiveValue CocoaSerialize::ConvDateToNSDate(const QDateTime& date) {
    if (!date.isValid()) return ArchiveValue();
    const QTime t = date.time();
    QDateTime local(date.date(), QTime(t.hour(), t.minute(), t.second()), Qt::LocalTime);
    if (!local.isValid()) return ArchiveValue();
    return ArchiveValue::date(static_cast<double>(local.toSecsSinceEpoch() - kNSDateEpochOffset));
}

namespace {

// The root of an archive, when it is a list.
ArchiveValue checkedRoot(std::optional<ArchiveValue> root) {
    if (!root || root->kind() != ArchiveValue::Kind::Array) return ArchiveValue();
    // A root read lazily is decoded one element at a time, the restoring
    // operations counting what they make against their budget.
    if (root->isLazyArray()) return std::move(*root);
    // Every page or item is restored into a record of its own, so an archive
    // whose elements all name one shared dictionary would become a copy of
    // it per element: such a document is damaged. What the root reaches sets
    // the bound, not the bytes it was read from (which may hold objects no
    // reference reaches).
    const uint64_t reached = platform::distinctSize(*root, UINT64_MAX / CocoaSerialize::kDecodedBytesPerByte / 2);
    const uint64_t budget = CocoaSerialize::kDecodedBytesPerByte * reached + CocoaSerialize::kDecodedAllowance;
    if (platform::expandedSize(*root, budget) >= budget) return ArchiveValue();
    return std::move(*root);
}

} // namespace

ArchiveValue CocoaSerialize::LoadData(const std::string& path) {
    if (path.empty()) return ArchiveValue();
    platform::FolderItem file(path);
    if (!file.isRegularFile() || file.length() > kMaxFileBytes) return ArchiveValue();
    // Pages and items are read from the file one at a time, as they are
    // restored: neither the whole file nor the whole archive is held at once.
    ArchiveValue root = checkedRoot(platform::unarchiveFileLazily(QString::fromStdString(path), kMaxFileBytes));
    RestoreState kept;
    kept.textCeiling = m_restore.textCeiling;
    kept.charactersOnly = m_restore.charactersOnly;
    m_restore = kept;
    // A root read lazily counts what its reading reaches as it goes; one
    // read whole (a file that is no binary plist) reaches what it holds.
    if (!root.isLazyArray())
        m_restore.limit = kRestoredBytesPerByte * platform::distinctSize(root, UINT64_MAX / kRestoredBytesPerByte / 2) +
                          kDecodedAllowance;
    return root;
}

ArchiveValue CocoaSerialize::LoadBytes(std::string_view bytes) {
    return checkedRoot(platform::unarchive(bytes));
}

// ---------------------------------------------------------------------------
// Elements

namespace {

// The element at index of a root array, or Nil.
ArchiveValue elementAt(const ArchiveValue& root, int64_t index) {
    if (root.kind() != ArchiveValue::Kind::Array || index < 0 || index >= root.count())
        return ArchiveValue();
    return root.at(static_cast<qsizetype>(index));
}

bool isArray(const ArchiveValue& v) { return v.kind() == ArchiveValue::Kind::Array; }

} // namespace

void CocoaSerialize::AddHeader(const std::string& name, const std::string& password) {
    InitArray();
    const QString texts[] = {text(name), text(Enigma::Encode(password, Enigma::ContentKey()))};
    addElement(2, [&](std::size_t k) { return OutAry.archive->string(texts[k]); });
}

void CocoaSerialize::RestoreHeader(const ArchiveValue& root, int64_t index, std::string& name,
                                   std::string& password) const {
    name.clear();
    password.clear();
    ArchiveValue element = elementAt(root, index);
    if (!isArray(element)) return;
    ArchiveValue first = element.at(0);
    if (first.kind() == ArchiveValue::Kind::String) name = first.toStdString();
    ArchiveValue second = element.at(1);
    if (second.kind() == ArchiveValue::Kind::String) password = DecodeString(second.toStdString(), 2);
}

void CocoaSerialize::AddArrayInteger(const std::vector<int64_t>& values) {
    addElement(values.size(), [&](std::size_t k) {
        platform::Yield();
        return OutAry.archive->integer(values[k]);
    });
}

std::vector<int64_t>& CocoaSerialize::RestoreArrayInteger(const ArchiveValue& root, int64_t index,
                                                          std::vector<int64_t>& values) const {
    if (root.isNil()) {
        std::fill(values.begin(), values.end(), 0);
        return values;
    }
    ArchiveValue element = elementAt(root, index);
    if (!isArray(element)) return values;
    const ArchiveValue::Items& items = element.items();
    const size_t n = std::min(values.size(), items.size());
    for (size_t i = 0; i < n; ++i) {
        // intValue: the low 32 bits, sign-extended into the 64-bit element.
        if (items[i].isNumber()) values[i] = static_cast<int64_t>(items[i].toInt32());
        platform::Yield();
    }
    return values;
}

void CocoaSerialize::AddArrayString(const std::vector<std::string>& values) {
    addElement(values.size(), [&](std::size_t k) {
        platform::Yield();
        return OutAry.archive->string(text(values[k]));
    });
}

std::vector<std::string>& CocoaSerialize::RestoreArrayString(const ArchiveValue& root, int64_t index,
                                                             std::vector<std::string>& values) const {
    if (root.isNil()) {
        std::fill(values.begin(), values.end(), std::string());
        return values;
    }
    ArchiveValue element = elementAt(root, index);
    if (!isArray(element)) return values;
    const ArchiveValue::Items& items = element.items();
    const size_t n = std::min(values.size(), items.size());
    for (size_t i = 0; i < n; ++i) {
        if (items[i].kind() == ArchiveValue::Kind::String) values[i] = items[i].toStdString();
        platform::Yield();
    }
    return values;
}

void CocoaSerialize::AddIndexTable(const DayCells& cells) {
    addElement(kIndexTableCount, [&](std::size_t k) {
        if (k % Globals::kDayCols == Globals::kDayCols - 1) platform::Yield();
        return OutAry.archive->integer(static_cast<int64_t>(cells[k / Globals::kDayCols][k % Globals::kDayCols]));
    });
}

CocoaSerialize::DayCells& CocoaSerialize::RestoreIndexTable(const ArchiveValue& root, int64_t index,
                                                            DayCells& cells) const {
    if (root.isNil()) {
        for (auto& row : cells) row.fill(0);
        return cells;
    }
    ArchiveValue element = elementAt(root, index);
    if (!isArray(element)) return cells;
    const ArchiveValue::Items& items = element.items();
    const size_t n = std::min<size_t>(kIndexTableCount, items.size());
    for (size_t k = 0; k < n; ++k) {
        if (items[k].isNumber())
            cells[k / Globals::kDayCols][k % Globals::kDayCols] = static_cast<uint32_t>(items[k].toInt32());
        if (k % Globals::kDayCols == Globals::kDayCols - 1) platform::Yield();
    }
    return cells;
}

// ---------------------------------------------------------------------------
// Card pages and board items

namespace {

enum class KeyClass { AttrText, Text, Number };

// Equal attributed texts of one element are archived once: the records
// that hold them (every item of a repeating event holds its description)
// share one data value, which the archive then writes once. A text whose
// characters were met before in the same buffer is found without looking
// at them again.
//
// Buffers are known by their address only while something keeps them: the
// texts made are held here, and the records' texts by their document. When
// the records are let go as they are written (`released`), only the texts
// held here are known by address (a buffer let go could be taken by another
// text, which would then be written as the one before), and a text made is
// let go a while after the last record that holds it: equal texts met after
// that are archived again, and the writer finds them equal to the data it
// holds. The archive is the same either way.
class TextEncodings {
public:
    TextEncodings(int64_t mode, bool released) : mode_(mode), released_(released) {}

    Uid of(KeyedArchiveWriter& w, const CocoaSerialize::AttrHandle& handle) {
        last_ = kNone;
        if (!handle || handle->isEmpty()) return w.data(CocoaSerialize::EncodeNSData(handle, mode_));
        const QString& text = handle->text();
        if (auto it = byBuffer_.find(text.constData()); it != byBuffer_.end()) {
            const Made& m = made_[it->second];
            if (m.handle == handle || (m.handle->length() == text.size() && m.handle->runs() == handle->runs()))
                return found(it->second);
        }
        const size_t hash = qHash(text);
        for (auto [it, end] = byHash_.equal_range(hash); it != end; ++it)
            if (*made_[it->second].handle == *handle) {
                if (!released_) byBuffer_[text.constData()] = it->second;
                return found(it->second);
            }
        made_.push_back(Made{handle, w.data(CocoaSerialize::EncodeNSData(handle, mode_)), hash});
        byHash_.emplace(hash, made_.size() - 1);
        byBuffer_[text.constData()] = made_.size() - 1;
        return found(made_.size() - 1);
    }

    // The uid of a whole number's decimal text (every key of a record, most
    // stored numbers): the few small ones are asked of the writer once each,
    // and give the uid it would give again.
    Uid number(KeyedArchiveWriter& w, int64_t value) {
        if (value < 0 || value >= int64_t(kKnownNumbers)) return w.string(decimalText(value));
        if (numbers_.empty()) numbers_.resize(kKnownNumbers, 0);
        Uid& uid = numbers_[size_t(value)];
        if (uid == 0) uid = w.string(decimalText(value));
        return uid;
    }
    // The class of the records' dictionaries, asked of the writer once.
    Uid dictionaryClass(KeyedArchiveWriter& w) {
        if (dictionaryClass_ == 0) dictionaryClass_ = w.classRef(mutableDictionaryChain());
        return dictionaryClass_;
    }

    // The record whose text was asked for last has been let go. A text that
    // nothing else holds (nor its characters) is kept for the texts of the
    // next kRecentTexts records (equal texts often come close together), then
    // let go.
    void recordReleased() {
        if (last_ == kNone) return;
        Made& m = made_[last_];
        if (m.handle.use_count() == 1 && m.handle->text().isDetached()) {
            ++m.waiting;
            recent_.push_back(last_);
            if (recent_.size() > kRecentTexts) {
                const size_t oldest = recent_.front();
                recent_.pop_front();
                if (--made_[oldest].waiting == 0) forget(oldest);
            }
        }
        last_ = kNone;
    }

private:
    static constexpr size_t kNone = SIZE_MAX;
    static constexpr size_t kRecentTexts = 64;
    static constexpr size_t kKnownNumbers = 4096;  // years, days, keys
    struct Made {
        // The record's own text, held (not copied) while the element is
        // written: it keeps its buffer, and so the key, alive.
        CocoaSerialize::AttrHandle handle;
        Uid uid;
        size_t hash;
        // Its places among the recent texts held here alone.
        size_t waiting = 0;
    };
    Uid found(size_t index) {
        last_ = index;
        return made_[index].uid;
    }
    // A text made is found no more: equal texts are archived again.
    void forget(size_t index) {
        Made& m = made_[index];
        byBuffer_.erase(m.handle->text().constData());
        for (auto [it, end] = byHash_.equal_range(m.hash); it != end; ++it)
            if (it->second == index) {
                byHash_.erase(it);
                break;
            }
        m.handle.reset();
    }
    int64_t mode_;
    bool released_;
    std::vector<Made> made_;
    std::unordered_map<const void*, size_t> byBuffer_;
    std::unordered_multimap<size_t, size_t> byHash_;
    size_t last_ = kNone;
    std::deque<size_t> recent_;
    std::vector<Uid> numbers_;  // by value, 0 until asked
    Uid dictionaryClass_ = 0;
};

Uid encodeEntry(KeyedArchiveWriter& w, KeyClass cls, const CocoaSerialize::Value& value, int64_t mode,
                TextEncodings& texts) {
    switch (cls) {
    case KeyClass::AttrText:
        return texts.of(w, value.attrText());
    case KeyClass::Text:
        if (const std::string* t = value.textIf()) return w.string(text(*t));
        return w.string(text(value.toText()));
    case KeyClass::Number:
        if (mode == 0) return texts.number(w, value.toInt64());
        return w.string(text(CocoaSerialize::EncodeString(std::to_string(value.toInt64()), mode)));
    }
    return 0;
}

// The number of UTF-8 bytes of a text held as UTF-16.
uint64_t utf8Bytes(const QString& text) {
    uint64_t bytes = 0;
    for (const QChar c : text) {
        const char16_t u = c.unicode();
        // A surrogate pair takes four bytes: two for each half.
        bytes += u < 0x80 ? 1 : u < 0x800 ? 2 : QChar::isSurrogate(u) ? 2 : 3;
    }
    return bytes;
}

// What one element's restoring may still make, and the texts its records
// show. Records count a fixed cost per entry, their runs and the
// characters of each text they hold, those of a text that several records
// share once; the budget is a multiple of what the archive reached (for a
// root read lazily, what its reading has reached so far). Every record
// also counts the UTF-8 bytes of each text it holds against the
// document-text ceiling, a shared text once for each record: past the
// ceiling the document's text could not be shown.
class Budget {
public:
    Budget(CocoaSerialize::RestoreState& state, const ArchiveValue& element) : state_(state), element_(element) {}

    bool take(uint64_t bytes, uint64_t shownBytes) {
        if (shownBytes > state_.textCeiling - std::min(state_.textCeiling, state_.textShown)) {
            state_.textPassed = true;
            return false;
        }
        state_.textShown += shownBytes;
        // The bound of a lazy root only grows: it is asked again once the
        // last one known is used up.
        if (bytes > known_ - std::min(known_, state_.restored)) {
            known_ = limit();
            if (bytes > known_ - std::min(known_, state_.restored)) return false;
        }
        state_.restored += bytes;
        return true;
    }

private:
    uint64_t limit() const {
        if (!element_.isLazyArray()) return state_.limit;
        const uint64_t reached = platform::lazyDecodingWork(element_).reachedBytes;
        if (reached > (UINT64_MAX - CocoaSerialize::kDecodedAllowance) / CocoaSerialize::kRestoredBytesPerByte)
            return UINT64_MAX;
        return CocoaSerialize::kRestoredBytesPerByte * reached + CocoaSerialize::kDecodedAllowance;
    }

    CocoaSerialize::RestoreState& state_;
    const ArchiveValue& element_;
    uint64_t known_ = 0;
};

// What restoring one stored value made: the bytes the budget counts for it
// and the bytes it adds to the document's text.
struct Restored {
    uint64_t bytes = platform::kExpandedValueCost;
    uint64_t shown = 0;
};

// The stored texts met last, by their bytes: one decoded once serves the
// records that name the same bytes, in the same buffer (a shared value read
// once) or another (the same value read again).
template <typename Decoded>
class RecentDecodings {
public:
    // What decode(data) made of the bytes, made now (true) unless a recent
    // entry holds them.
    template <typename Decode>
    std::pair<const Decoded&, bool> of(const QByteArray& data, Decode decode) {
        for (Entry& e : entries_)
            if (e.data.size() == data.size() && (e.data.constData() == data.constData() || e.data == data)) {
                e.data = data;  // the buffer met last stands for the bytes
                return {e.decoded, false};
            }
        Entry& e = entries_[next_];
        next_ = (next_ + 1) % entries_.size();
        e = Entry{data, decode(data)};
        return {e.decoded, true};
    }

private:
    struct Entry {
        QByteArray data;
        Decoded decoded;
    };
    std::array<Entry, 8> entries_;
    size_t next_ = 0;
};

// The texts of one element as they are restored. Records that name one
// stored text share its characters: a plain text's bytes are shared by
// every record from the one that meets it again on (a value whose bytes
// never change), an attributed text is decoded once and each record given
// a handle of its own (which it may change) on the same characters; the
// budget counts the characters once. The stored texts met last are known
// by their buffer (a shared value read once), else by their characters or
// bytes (the same value read again); the few kept are let go with the
// element.
class TextDecodings {
public:
    TextDecodings(int64_t mode, bool charactersOnly) : mode_(mode), charactersOnly_(charactersOnly) {}

    // The value of an attributed text's entry: a handle, or on a reader of
    // characters alone the characters as a text shared by the records that
    // name the same stored text (a null handle when it does not read).
    CocoaSerialize::Value value(const QByteArray& data, Restored& restored) {
        if (!charactersOnly_) return of(data, restored);
        const auto [characters, decoded] = characters_.of(data, [this](const QByteArray& bytes) {
            std::optional<std::string> read = CocoaSerialize::DecodeNSCharacters(bytes, mode_);
            return read ? std::make_shared<const std::string>(std::move(*read)) : nullptr;
        });
        if (!characters) return CocoaSerialize::AttrHandle();
        if (decoded) restored.bytes += characters->size();
        restored.shown += characters->size();
        return CocoaSerialize::Value(characters);
    }

    CocoaSerialize::AttrHandle of(const QByteArray& data, Restored& restored) {
        const Known& found = known_.of(data, [this](const QByteArray& bytes) {
            Known k{CocoaSerialize::DecodeNSData(bytes, mode_), 0};
            if (k.text) k.utf8 = utf8Bytes(k.text->text());
            return k;
        }).first;
        if (!found.text) return nullptr;
        const platform::AttributedText& text = *found.text;
        restored.bytes += sizeof(platform::TextRun) * text.runs().size();
        if (!text.isEmpty() && counted_.try_emplace(text.text().constData(), text.text()).second)
            restored.bytes += 2 * uint64_t(text.length());
        restored.shown += found.utf8;
        return std::make_shared<platform::AttributedText>(text);
    }

    // A record's own text is held in place. One that others hold too (the
    // archive's reader keeps a text that several records name) is looked up
    // by its buffer or characters, and shared from the record that meets it
    // again on.
    CocoaSerialize::Value plain(const QString& text, Restored& restored) {
        if (text.isEmpty()) return CocoaSerialize::Value(std::string());
        if (!text.isDetached()) {
            for (KnownPlain& k : plain_)
                if (k.text.size() == text.size() && (k.text.constData() == text.constData() || k.text == text)) {
                    k.text = text;  // the buffer met last stands for the characters
                    if (!k.bytes) k.bytes = std::make_shared<const std::string>(text.toStdString());
                    restored.shown += k.bytes->size();
                    return CocoaSerialize::Value(k.bytes);
                }
            plain_[nextPlain_] = KnownPlain{text, nullptr};
            nextPlain_ = (nextPlain_ + 1) % plain_.size();
        }
        std::string bytes = text.toStdString();
        restored.bytes += bytes.size();
        restored.shown += bytes.size();
        return CocoaSerialize::Value(std::move(bytes));
    }

private:
    struct Known {
        CocoaSerialize::AttrHandle text;
        uint64_t utf8 = 0;  // the text's UTF-8 bytes
    };
    struct KnownPlain {
        QString text;  // kept, so that its buffer is not another's
        std::shared_ptr<const std::string> bytes;  // once a second record names it
    };
    int64_t mode_;
    bool charactersOnly_;
    RecentDecodings<Known> known_;
    RecentDecodings<std::shared_ptr<const std::string>> characters_;
    std::array<KnownPlain, 8> plain_;
    size_t nextPlain_ = 0;
    // Character buffers counted so far, kept alive here so that no later
    // text can take the place of one that a record let go.
    std::unordered_map<const void*, QString> counted_;
};

// One stored entry back into the record; entries of the wrong kind are
// skipped (and cost nothing but the entry).
Restored decodeEntry(CocoaSerialize::Record& record, int64_t key, KeyClass cls, const ArchiveValue& value,
                     int64_t mode, TextDecodings& texts) {
    Restored restored;
    switch (cls) {
    case KeyClass::AttrText:
        if (value.kind() == ArchiveValue::Kind::Data) record[key] = texts.value(value.toData(), restored);
        break;
    case KeyClass::Text:
        if (value.kind() == ArchiveValue::Kind::String)
            record[key] = texts.plain(value.stringRef(), restored);
        break;
    case KeyClass::Number:
        if (value.kind() != ArchiveValue::Kind::String) break;
        // Clear texts are read where they stand; enciphered ones as bytes.
        record[key] = mode == 0 ? leadingNumber(value.toString())
                                : leadingNumber(CocoaSerialize::DecodeString(value.toStdString(), mode));
        break;
    }
    return restored;
}

// A record as an NSMutableDictionary of the keys it holds up to lastKey,
// in ascending order: its keys written before its values.
template <typename Classify>
Uid encodeRecord(KeyedArchiveWriter& w, const CocoaSerialize::Record& record, int64_t lastKey, int64_t mode,
                 Classify classify, TextEncodings& texts) {
    const auto begin = record.lower_bound(0);
    auto end = begin;
    while (end != record.end() && end->first <= lastKey) ++end;
    const size_t n = size_t(end - begin);
    const Uid uid = w.object(3);
    const KeyedArchiveWriter::Value keys = w.referenceList(n);
    const KeyedArchiveWriter::Value values = w.referenceList(n);
    size_t k = 0;
    for (auto it = begin; it != end; ++it) w.setItem(keys, k++, texts.number(w, it->first));
    k = 0;
    for (auto it = begin; it != end; ++it) {
        w.setItem(values, k++, encodeEntry(w, classify(it->first), it->second, mode, texts));
        platform::Yield();
    }
    w.setDictionaryFields(uid, keys, values, texts.dictionaryClass(w));
    return uid;
}

// The record stored in dict; false when the budget runs out or the texts
// pass the ceiling on the way.
template <typename Classify>
bool decodeRecord(const ArchiveValue& dict, int64_t mode, Classify classify, CocoaSerialize::Record& record,
                  Budget& budget, TextDecodings& texts) {
    if (dict.kind() != ArchiveValue::Kind::Dictionary) return true;
    record.reserve(record.size() + dict.entries().size());
    for (const auto& [key, value] : dict.entries()) {
        if (key.kind() != ArchiveValue::Kind::String) continue;
        const int64_t k = truncToInt64(leadingNumber(key.toString()));
        const Restored restored = decodeEntry(record, k, classify(k), value, mode, texts);
        if (!budget.take(restored.bytes, restored.shown)) return false;
        platform::Yield();
    }
    return true;
}

KeyClass cardKeyClass(int64_t k) {
    if (k == kCardAttrTextKey) return KeyClass::AttrText;
    if (isCardTextKey(k)) return KeyClass::Text;
    return KeyClass::Number;
}

KeyClass boardKeyClass(int64_t k) {
    if (k == kBoardAttrTextKey) return KeyClass::AttrText;
    if (k == kBoardTagKey) return KeyClass::Text;
    return KeyClass::Number;
}

} // namespace

namespace {

// The last key a card page writes: 61, or 61 + n for n extra texts.
int64_t cardLastKey(const CocoaSerialize::Record& page) {
    auto extra = page.find(kCardExtraCountKey);
    const int64_t n = extra == page.end() ? 0 : extra->second.toInt64();
    if (n <= 0) return kCardExtraCountKey;
    return n > std::numeric_limits<int64_t>::max() - kCardExtraCountKey ? std::numeric_limits<int64_t>::max()
                                                                        : kCardExtraCountKey + n;
}

} // namespace

// A list that may be changed (not const) is the records' last use: each
// record is let go once it is written, and the list at the end.
template <typename Records>
void CocoaSerialize::addRecords(Records& records, std::size_t first, int64_t cipherMode, bool card) {
    constexpr bool release = !std::is_const_v<Records>;
    TextEncodings texts(cipherMode, release);
    addElement(records.size() > first ? records.size() - first : 0, [&](std::size_t i) {
        auto& record = records[i + first];
        const Uid uid = card ? encodeRecord(*OutAry.archive, record, cardLastKey(record), cipherMode, cardKeyClass, texts)
                             : encodeRecord(*OutAry.archive, record, kBoardLastKey, cipherMode, boardKeyClass, texts);
        if constexpr (release) {
            record = Record();
            texts.recordReleased();
        }
        platform::Yield();
        return uid;
    });
    if constexpr (release) std::vector<Record>().swap(records);
}

void CocoaSerialize::AddDictionaryCard(const std::vector<Record>& pages, int64_t cipherMode) {
    addRecords(pages, 0, cipherMode, true);
}

void CocoaSerialize::AddDictionaryCard(std::vector<Record>&& pages, int64_t cipherMode) {
    addRecords(pages, 0, cipherMode, true);
}

namespace {

// Fills `out` from position `first` on with the records stored in `element`
// (card pages from 0, board items from 1). An element that is no array, an
// empty one, or one whose records would use up the budget or pass the
// document-text ceiling (state.textPassed tells) leaves `out` as it was.
// Each stored record is let go once read: where nothing else holds it,
// its memory goes back as the restored record takes its place.
// A lazy element is decoded record by record; a record that cannot be
// decoded restores as an empty one, so that the others keep their places,
// and an archive whose decoding work runs past its bound leaves `out` as
// it was.
template <typename Classify>
void restoreRecords(ArchiveValue element, std::vector<CocoaSerialize::Record>& out, size_t first,
                    int64_t cipherMode, Classify classify, CocoaSerialize::RestoreState& state) {
    if (element.kind() != ArchiveValue::Kind::Array || element.count() == 0) return;
    const bool lazy = element.isLazyArray();
    ArchiveValue::Items stored = lazy ? ArchiveValue::Items() : element.takeItems();
    const size_t count = lazy ? size_t(element.count()) : stored.size();
    Budget budget(state, element);
    TextDecodings texts(cipherMode, state.charactersOnly);
    std::vector<CocoaSerialize::Record> records(count);
    for (size_t i = 0; i < count; ++i) {
        const ArchiveValue record = lazy ? element.at(qsizetype(i)) : std::move(stored[i]);
        // An archive whose records take more decoding than its size allows
        // is refused as one whose records hold too much.
        if (lazy && platform::lazyDecodingWork(element).exhausted) return;
        if (!decodeRecord(record, cipherMode, classify, records[i], budget, texts)) return;
        platform::Yield();
    }
    out.resize(first);
    out.insert(out.end(), std::make_move_iterator(records.begin()), std::make_move_iterator(records.end()));
}

} // namespace

std::vector<CocoaSerialize::Record>& CocoaSerialize::RestoreDictionaryCard(const ArchiveValue& root,
                                                                           int64_t index,
                                                                           std::vector<Record>& pages,
                                                                           int64_t cipherMode) const {
    restoreRecords(elementAt(root, index), pages, 0, cipherMode, cardKeyClass, m_restore);
    return pages;
}

namespace {

// A root's element, the root given up first so that the element is, where
// nothing else shares the root, the only holder of its records.
ArchiveValue takeElement(ArchiveValue&& root, int64_t index) {
    ArchiveValue element = elementAt(root, index);
    root = ArchiveValue();
    return element;
}

} // namespace

std::vector<CocoaSerialize::Record>& CocoaSerialize::RestoreDictionaryCard(ArchiveValue&& root, int64_t index,
                                                                           std::vector<Record>& pages,
                                                                           int64_t cipherMode) const {
    restoreRecords(takeElement(std::move(root), index), pages, 0, cipherMode, cardKeyClass, m_restore);
    return pages;
}

void CocoaSerialize::AddDictionaryBoard(const std::vector<Record>& items, int64_t cipherMode) {
    addRecords(items, 1, cipherMode, false);
}

void CocoaSerialize::AddDictionaryBoard(std::vector<Record>&& items, int64_t cipherMode) {
    addRecords(items, 1, cipherMode, false);
}

std::vector<CocoaSerialize::Record>& CocoaSerialize::RestoreDictionaryBoard(const ArchiveValue& root,
                                                                            int64_t index,
                                                                            std::vector<Record>& items,
                                                                            int64_t cipherMode) const {
    restoreRecords(elementAt(root, index), items, 1, cipherMode, boardKeyClass, m_restore);
    return items;
}

std::vector<CocoaSerialize::Record>& CocoaSerialize::RestoreDictionaryBoard(ArchiveValue&& root, int64_t index,
                                                                            std::vector<Record>& items,
                                                                            int64_t cipherMode) const {
    restoreRecords(takeElement(std::move(root), index), items, 1, cipherMode, boardKeyClass, m_restore);
    return items;
}

// ---------------------------------------------------------------------------
// Cipher

std::string CocoaSerialize::EncodeString(const std::string& text, int64_t cipherMode) {
    if (cipherMode == 0) return text;
    return Enigma::nEncode(text, Enigma::ContentKey());
}

std::string CocoaSerialize::DecodeString(const std::string& text, int64_t cipherMode) {
    switch (cipherMode) {
    case 0: return text;
    case 1: return Enigma::nDecode(text, Enigma::ContentKey());
    case 2: return Enigma::Decode(text, Enigma::ContentKey());
    default: return {};
    }
}

QByteArray CocoaSerialize::EncodeNSData(const AttrHandle& object, int64_t cipherMode) {
    std::optional<QByteArray> bytes =
        object ? platform::archiveAttributedText(*object) : platform::archivedData(ArchiveValue());
    if (!bytes) return {};
    if (cipherMode == 0) return *bytes;
    std::string shifted = Enigma::nEncode(std::string_view(bytes->constData(), size_t(bytes->size())),
                                          Enigma::ContentKey());
    return QByteArray(shifted.data(), qsizetype(shifted.size()));
}

std::optional<std::string> CocoaSerialize::DecodeNSCharacters(const QByteArray& data, int64_t cipherMode) {
    if (cipherMode == 0) return platform::unarchiveAttributedCharacters(std::string_view(data.constData(), size_t(data.size())));
    const std::string plain =
        Enigma::nDecode(std::string_view(data.constData(), size_t(data.size())), Enigma::ContentKey());
    return platform::unarchiveAttributedCharacters(plain);
}

CocoaSerialize::AttrHandle CocoaSerialize::DecodeNSData(const QByteArray& data, int64_t cipherMode) {
    std::optional<platform::AttributedText> text;
    if (cipherMode == 0) {
        text = platform::unarchiveAttributedText(data);
    } else {
        std::string plain = Enigma::nDecode(std::string_view(data.constData(), size_t(data.size())),
                                            Enigma::ContentKey());
        text = platform::unarchiveAttributedText(std::string_view(plain));
    }
    if (!text) return nullptr;
    return std::make_shared<platform::AttributedText>(std::move(*text));
}
