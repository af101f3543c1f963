#pragma once
// The serialized variant of card and board documents: one keyed archive
// (NSKeyedArchiver layout) whose root object is a mutable array, each entry
// of which is one element of the document.
//
// Writing: make a CocoaSerialize, AddHeader, one adding operation per
// element in the document's order, SaveData. Reading: make one, LoadData,
// then one restoring operation per element, naming each by its index in
// the root array.
//
// Reading is safe on any input: a file that is missing, damaged, cyclic,
// nested too deeply, not a keyed archive of an array, or one that would
// decode to many times what it reaches loads as a nil root,
// and a nil root reads as empty (no header name, no password, 0 and "" in
// the caller's arrays, no pages or items). Inside a good archive an element
// index beyond the root array, an element or item of the wrong kind, or a
// stored array shorter than the caller's leaves the caller's values that it
// cannot fill as they were.
//
// Attributed texts are values: the pages or items of an element that hold
// equal ones (a repeating event's description on each of its items) are
// written as one archived data value, and those that name one stored text
// read back sharing its characters, each with a handle of its own.
//
// LoadData reads a file's elements, and the pages or items of an element,
// only as they are restored, so that a large document is never held whole
// twice. Damage that lies inside one element is found only when that
// element is read: a damaged element reads as missing; in the page or item
// element, a page or item that cannot be read restores as an empty record
// in its place (the others keep their positions and numbers), and a value
// that cannot be read is left out of its page or item.
//
// Cipher modes of the record elements (content key):
//   0  clear
//   1  numbers and nested archives through the shift form
//   2  as 1 when writing; DecodeString reads the pair form
//   other  EncodeString/EncodeNSData as 1, DecodeString gives ""
#include "foundation/attributedstring.h"
#include "foundation/globals.h"
#include "platform/keyedarchive.h"
#include "platform/keyedarchivewriter.h"

#include <QByteArray>
#include <QDateTime>

#include <array>
#include <concepts>
#include <cstdint>
#include <functional>
#include <initializer_list>
#include <optional>
#include <string>
#include <variant>
#include <vector>

class CocoaSerialize {
public:
    using AttrHandle = AttributedString::Handle;

    // One value of a card page or board item record: nothing, a 64-bit
    // integer, a double, a text (UTF-8 bytes) or an attributed-text handle.
    // Records restored from one stored text share its bytes (which never
    // change: a record given another text holds it alone).
    // The conversions follow the framework's variant rules as the archive
    // uses them:
    //   toInt64   integer as is; double truncated toward zero (clamped);
    //             text: the number it begins with, truncated; else 0
    //   toDouble  integer or double; text: the number it begins with; else 0
    //   toText    text as is; integer in decimal; double in shortest form
    //             ("2024" for 2024.0); else ""
    class Value {
    public:
        Value() = default;
        // Any whole number (bool as 0 or 1) is held as a 64-bit integer.
        template <std::integral T>
        Value(T v) : v_(static_cast<int64_t>(v)) {}
        Value(double v) : v_(v) {}
        Value(std::string v) : v_(std::move(v)) {}
        Value(const char* v) : v_(std::string(v ? v : "")) {}
        Value(AttrHandle v) : v_(std::move(v)) {}
        // A text sharing the bytes of `text` (null: the empty text).
        explicit Value(std::shared_ptr<const std::string> text)
            : v_(text ? std::move(text) : std::make_shared<const std::string>()) {}

        bool isNil() const { return std::holds_alternative<std::monostate>(v_); }
        bool isInteger() const { return std::holds_alternative<int64_t>(v_); }
        bool isDouble() const { return std::holds_alternative<double>(v_); }
        bool isText() const { return std::holds_alternative<std::string>(v_) || std::holds_alternative<SharedText>(v_); }
        bool isAttrText() const { return std::holds_alternative<AttrHandle>(v_); }

        int64_t toInt64() const;
        double toDouble() const;
        std::string toText() const;
        // The text held, without a copy (nullptr unless the value holds one).
        const std::string* textIf() const {
            if (const SharedText* t = std::get_if<SharedText>(&v_)) return t->get();
            return std::get_if<std::string>(&v_);
        }
        // The handle (null unless the value holds one).
        AttrHandle attrText() const;

        // Same kind and equal value; handles compare by their attributed text.
        friend bool operator==(const Value& a, const Value& b);

    private:
        // A text is held in place, or shared (never null) with the values
        // that name the same bytes.
        using SharedText = std::shared_ptr<const std::string>;
        std::variant<std::monostate, int64_t, double, std::string, SharedText, AttrHandle> v_;
    };

    // An integer-keyed dictionary: a card page or a board item. Entries sit
    // in one block in key order (a document holds tens of thousands of
    // records of a few dozen entries each, mostly keys 0 to 61); the
    // interface is the part of std::map's that records use, but inserting
    // or erasing invalidates iterators and references ("r[a] = r[b]" must
    // copy r[b] first).
    class Record {
    public:
        using key_type = int64_t;
        using mapped_type = Value;
        using value_type = std::pair<int64_t, Value>;
        using iterator = std::vector<value_type>::iterator;
        using const_iterator = std::vector<value_type>::const_iterator;

        Record() = default;
        Record(std::initializer_list<value_type> entries);

        bool empty() const { return m_entries.empty(); }
        size_t size() const { return m_entries.size(); }
        iterator begin() { return m_entries.begin(); }
        iterator end() { return m_entries.end(); }
        const_iterator begin() const { return m_entries.begin(); }
        const_iterator end() const { return m_entries.end(); }

        iterator lower_bound(int64_t key);
        const_iterator lower_bound(int64_t key) const;
        iterator find(int64_t key);
        const_iterator find(int64_t key) const;
        size_t count(int64_t key) const { return find(key) != end() ? 1 : 0; }
        // Throws std::out_of_range for a missing key, as std::map does.
        Value& at(int64_t key);
        const Value& at(int64_t key) const;
        Value& operator[](int64_t key);
        size_t erase(int64_t key);
        void reserve(size_t n) { m_entries.reserve(n); }

        friend bool operator==(const Record&, const Record&) = default;

    private:
        std::vector<value_type> m_entries;
    };

    // A board's day-flag table: 45 rows (years 1995 to 2039) of 372 cells.
    using DayCells = std::array<std::array<uint32_t, Globals::kDayCols>, Globals::kDayRows>;

    // Number of entries of the index-table element.
    static constexpr int kIndexTableCount = Globals::kDayRows * Globals::kDayCols;  // 16,740

    // Files larger than this are not read.
    static constexpr int64_t kMaxFileBytes = int64_t(1) << 30;
    // An archive read whole decodes to less than this many bytes, counted as
    // platform::expandedSize counts, per byte of what its root reaches
    // (platform::distinctSize), plus a small allowance; a larger one is
    // damaged and loads as a nil root.
    static constexpr uint64_t kDecodedBytesPerByte = 64;
    static constexpr uint64_t kDecodedAllowance = 65536;
    // The records restored from a file that LoadData read hold less than
    // this many bytes per byte of the archive that was reached (plus the
    // allowance): for a root read lazily, the bytes its reading has reached
    // so far (platform::lazyDecodingWork), never bytes that nothing names;
    // for one read whole, what its root reaches. Texts, attributed texts
    // with their runs, and a fixed cost per entry count. The records that
    // name one stored text, plain or attributed, share its characters,
    // which count once. The page or item element that would go beyond is
    // left unread.
    static constexpr uint64_t kRestoredBytesPerByte = 256;

    // The archive SaveData writes, in memory: the root array with the
    // elements added so far (a nil root before InitArray). std::nullopt
    // when it cannot be made.
    std::optional<QByteArray> ArchiveData();

    // --- Writing the file ---------------------------------------------------
    void InitArray();
    // A save the user may stop polls `stop` at each record it adds and as
    // it writes the file; once it answers true nothing more is added and
    // SaveData writes nothing (an existing file is left as it was).
    void SetStopPoll(std::function<bool()> stop) { m_stop = std::move(stop); }
    // Writes the root array as the archive's root object to path (replacing
    // the file through a temporary file beside it), then sets the file
    // attributes. False when the archive could not be written; an existing
    // file is then left as it was.
    bool SaveData(const std::string& path, bool hideExtension,
                  const std::optional<QDateTime>& created);
    // Extension-hidden flag and creation date. Linux keeps neither (see
    // platform::FolderItem), so this changes nothing there; failures are not
    // reported, as no caller acts on them.
    void SetFileAttributes(const std::string& path, bool hideExtension,
                           const std::optional<QDateTime>& created);
    // The date's year, month, day, hour, minute and second as wall-clock
    // time in the system's time zone, as an NSDate.
    static platform::ArchiveValue ConvDateToNSDate(const QDateTime& date);

    // --- Reading the file ---------------------------------------------------
    // The root array of the archive at path, or Nil (missing, unreadable,
    // damaged, not a keyed archive, root not an array). Sets what this
    // object's restoring operations may decode from it. The root reads its
    // elements from the file as they are asked for (the file stays open
    // while the root or an element of it is held).
    platform::ArchiveValue LoadData(const std::string& path);
    // The same for archive bytes already in memory.
    static platform::ArchiveValue LoadBytes(std::string_view bytes);

    // --- Elements -----------------------------------------------------------
    // Starts a new root array whose element 0 is [name, Enigma.Encode of the
    // password under the content key].
    void AddHeader(const std::string& name, const std::string& password);
    void RestoreHeader(const platform::ArchiveValue& root, int64_t index, std::string& name,
                       std::string& password) const;

    void AddArrayInteger(const std::vector<int64_t>& values);
    // Items are read as 32-bit intValue, sign-extended: values outside
    // -2^31..2^31-1 do not come back as written.
    std::vector<int64_t>& RestoreArrayInteger(const platform::ArchiveValue& root, int64_t index,
                                              std::vector<int64_t>& values) const;

    void AddArrayString(const std::vector<std::string>& values);
    std::vector<std::string>& RestoreArrayString(const platform::ArchiveValue& root, int64_t index,
                                                 std::vector<std::string>& values) const;

    void AddIndexTable(const DayCells& cells);
    DayCells& RestoreIndexTable(const platform::ArchiveValue& root, int64_t index,
                                DayCells& cells) const;

    // The most UTF-8 bytes that the texts of the restored pages or items
    // may hold, each text counted for every record that holds it (as a
    // document's text writes each record's texts out): an element whose
    // records would pass it is left unread, and TextCeilingPassed() tells
    // so. No ceiling unless set; LoadData keeps it.
    void SetTextCeiling(uint64_t bytes) { m_restore.textCeiling = bytes; }
    bool TextCeilingPassed() const { return m_restore.textPassed; }
    // For a reader that shows the records' texts and never writes them
    // back: each attributed text is restored as its characters alone, a
    // text value in UTF-8 (DecodeNSCharacters), its attributes not
    // decoded; one that does not read is a null handle as before. Off
    // unless set; LoadData keeps it.
    void SetCharactersOnly(bool on) { m_restore.charactersOnly = on; }

    // Card pages: pages 0 to the last; keys 0 to 61, and 62 to 61 + n when
    // key 61 holds n > 0. Key 44 is the page's attributed text.
    void AddDictionaryCard(const std::vector<Record>& pages, int64_t cipherMode);
    // The same as the last use of the pages: each page is let go once it
    // is written, so that the document shrinks as the archive grows (what
    // is written is the same, byte for byte). pages is left empty, also
    // when the save is stopped.
    void AddDictionaryCard(std::vector<Record>&& pages, int64_t cipherMode);
    // Resizes pages to the stored page count and fills each with a new
    // record; an element with no pages, or with more than the budget of
    // kRestoredBytesPerByte or the text ceiling allows, leaves the array
    // untouched.
    std::vector<Record>& RestoreDictionaryCard(const platform::ArchiveValue& root, int64_t index,
                                               std::vector<Record>& pages, int64_t cipherMode) const;
    // The same as the last read of a root: the root is given up, and each
    // stored page with it once restored, so that the archive shrinks as the
    // pages grow (when nothing else shares the root).
    std::vector<Record>& RestoreDictionaryCard(platform::ArchiveValue&& root, int64_t index,
                                               std::vector<Record>& pages, int64_t cipherMode) const;

    // Board items: items 1 to the last (item 0 is never stored); keys 0 to
    // 31. Key 24 is the item's attributed text.
    void AddDictionaryBoard(const std::vector<Record>& items, int64_t cipherMode);
    // As the last use of the items, letting each go as the card pages' do.
    void AddDictionaryBoard(std::vector<Record>&& items, int64_t cipherMode);
    // Resizes items to (stored item count + 1) entries and fills items 1
    // onward with new records; item 0 stays. An element with no items, or
    // with more than the budget or the text ceiling allows, leaves the
    // array untouched.
    std::vector<Record>& RestoreDictionaryBoard(const platform::ArchiveValue& root, int64_t index,
                                                std::vector<Record>& items, int64_t cipherMode) const;
    // As the last read of a root, giving it up as RestoreDictionaryCard does.
    std::vector<Record>& RestoreDictionaryBoard(platform::ArchiveValue&& root, int64_t index,
                                                std::vector<Record>& items, int64_t cipherMode) const;

    // --- Cipher ---------------------------------------------------------------
    static std::string EncodeString(const std::string& text, int64_t cipherMode);
    static std::string DecodeString(const std::string& text, int64_t cipherMode);
    // The keyed archive of the attributed text alone, enciphered byte-wise
    // when the mode is not 0. A null handle archives nil.
    static QByteArray EncodeNSData(const AttrHandle& object, int64_t cipherMode);
    // A new handle for the attributed text archived in data; null when the
    // bytes are no archive of an attributed string.
    static AttrHandle DecodeNSData(const QByteArray& data, int64_t cipherMode);
    // The characters alone of the attributed text archived in data, in
    // UTF-8 (platform::unarchiveAttributedCharacters); std::nullopt when
    // the bytes are no archive of an attributed string.
    static std::optional<std::string> DecodeNSCharacters(const QByteArray& data, int64_t cipherMode);

    // What the restoring operations have made and may still make, across
    // the elements of one root.
    struct RestoreState {
        // The bytes restored records may hold for a root read whole
        // (LoadData sets it; unlimited for roots loaded otherwise). A root
        // read lazily takes its bound from what its reading reached.
        uint64_t limit = UINT64_MAX;
        uint64_t restored = 0;
        uint64_t textCeiling = UINT64_MAX;
        uint64_t textShown = 0;
        bool textPassed = false;
        bool charactersOnly = false;
    };

private:
    // The root array being collected for writing: none until InitArray. Its
    // elements are written into the archive's objects as they are added, so
    // that a document's pages are not held a second time as a graph of
    // values, and SaveData hands the archive to the file a piece at a time.
    struct RootArray {
        std::optional<platform::KeyedArchiveWriter> archive;
        platform::KeyedArchiveWriter::Uid uid = 0;
        std::vector<platform::KeyedArchiveWriter::Uid> elements;
    };
    RootArray OutAry;

    // Appends an element: a mutable array of `count` items, item(k) giving
    // the uid of item k (written into OutAry's archive).
    template <typename Item>
    void addElement(std::size_t count, Item item);
    // The card pages (from 0) or board items (from `first` = 1) as the
    // last element; a list that is not const is let go as it is written.
    template <typename Records>
    void addRecords(Records& records, std::size_t first, int64_t cipherMode, bool card);
    // The root array's references and class, as collected so far.
    void closeRoot();
    // The archive with its root closed: the archive of nil before InitArray.
    const platform::KeyedArchiveWriter& closedArchive();

    // What the restoring operations made of the root LoadData read, and its
    // text ceiling (restoring is const to callers: they only read).
    mutable RestoreState m_restore;

    // Whether the save is to stop (the poll's answer kept).
    bool stopRequested();
    std::function<bool()> m_stop;
    bool m_stopped = false;
};
