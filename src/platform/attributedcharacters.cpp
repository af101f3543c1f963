// The characters of an archived attributed string, read in place from the
// archive's binary plist: the root object, its class, its string and the
// run lengths of NSAttributeInfo, nothing else. A document's text road
// reads one such archive per page and shows none of the attributes.
#include "platform/attributedtext.h"

#include "platform/attributedtextparts.h"
#include "platform/bplist.h"
#include "platform/utf8.h"

#include <QStringView>

#include <exception>

namespace platform {

namespace {

using View = BinaryPlistView;
using Kind = BinaryPlistView::Kind;

// Reads the characters of the usual shapes: the root an NSAttributedString
// (its class listing it) whose NSString names a bare string or an NSString
// object holding one, with no attributes, one attribute dictionary, or a
// list of them laid over the characters by NSAttributeInfo as bare data
// whose runs cover them exactly. Anything else answers std::nullopt, for
// the full reading to decide.
class CharactersReader {
public:
    explicit CharactersReader(const View& view) : m_view(view) {}

    std::optional<std::string> read() {
        const View::Object top = m_view.object(m_view.top());
        if (!keyedArchive(top)) return std::nullopt;
        const std::optional<View::Object> topDict = m_view.find(top, "$top");
        const std::optional<View::Object> rootRef = topDict ? m_view.find(*topDict, "root") : std::nullopt;
        const View::Object root = rootRef ? referenced(*rootRef) : View::Object();
        if (root.kind != Kind::Dictionary || !(classes(root) & kAttributedString)) return std::nullopt;
        return characters(root);
    }

private:
    // The class names that decide how the generic reader takes an object,
    // in its order of precedence.
    static constexpr unsigned kAttributedString = 1, kDictionary = 2, kArray = 4, kString = 8, kData = 16;
    static constexpr unsigned kDeciding = kAttributedString | kDictionary | kArray | kString | kData;

    // $archiver, $version and $objects as KeyedUnarchiver::fromPlist wants
    // them; m_objects is then the object list.
    bool keyedArchive(const View::Object& top) {
        const std::optional<View::Object> archiver = m_view.find(top, "$archiver");
        const std::optional<View::Object> version = m_view.find(top, "$version");
        const std::optional<View::Object> objects = m_view.find(top, "$objects");
        if (!archiver || !View::isText(*archiver, "NSKeyedArchiver") || !version || !objects) return false;
        if (version->kind != Kind::Integer || version->value != 100000) return false;
        m_objects = *objects;
        return m_objects.kind == Kind::Array && m_objects.count > 0;
    }

    // The entry of the object list a UID names (never $null); Malformed for
    // anything else.
    View::Object referenced(const View::Object& uid) const {
        if (uid.kind != Kind::Uid || uid.value == 0) return {};
        const std::optional<std::uint64_t> index = m_view.reference(m_objects, uid.value);
        return index ? m_view.object(*index) : View::Object();
    }

    // The entry a field of an object names: nullopt when the field is
    // absent or nil, Malformed when it holds anything but a reference to an
    // entry.
    std::optional<View::Object> field(const View::Object& object, std::string_view key) const {
        const std::optional<View::Object> value = m_view.find(object, key);
        if (!value || (value->kind == Kind::Uid && value->value == 0)) return std::nullopt;
        return referenced(*value);
    }

    static bool isString(const View::Object& o) { return o.kind == Kind::Latin1String || o.kind == Kind::Utf16String; }

    // The bits above of the class an object names: its $classname and its
    // $classes, which must all be strings (0 when it names no such class,
    // or lists no classes: the generic reader then knows the bases).
    unsigned classes(const View::Object& object) const {
        const std::optional<View::Object> cls = field(object, "$class");
        if (!cls) return 0;
        const std::optional<View::Object> name = m_view.find(*cls, "$classname");
        const std::optional<View::Object> list = m_view.find(*cls, "$classes");
        if (!name || !isString(*name) || name->count == 0 || !list || list->kind != Kind::Array) return 0;
        unsigned bits = bitsOf(*name);
        for (std::uint64_t k = 0; k < list->count; ++k) {
            const std::optional<std::uint64_t> c = m_view.reference(*list, k);
            const View::Object listed = c ? m_view.object(*c) : View::Object();
            if (!isString(listed)) return 0;
            bits |= bitsOf(listed);
        }
        return bits;
    }

    static unsigned bitsOf(const View::Object& name) {
        return (View::isText(name, "NSAttributedString") ? kAttributedString : 0) |
               (View::isText(name, "NSDictionary") ? kDictionary : 0) | (View::isText(name, "NSArray") ? kArray : 0) |
               (View::isText(name, "NSString") ? kString : 0) | (View::isText(name, "NSData") ? kData : 0);
    }

    std::optional<std::string> characters(const View::Object& root) const {
        View::Object string;
        string.kind = Kind::Latin1String;  // none: no characters
        if (const std::optional<View::Object> s = field(root, "NSString")) string = stringOf(*s);
        if (!isString(string)) return std::nullopt;
        const std::optional<View::Object> attributes = field(root, "NSAttributes");
        const std::optional<View::Object> info = field(root, "NSAttributeInfo");
        if (string.count == 0) {
            // Attributes over no characters: the full reading decides.
            if (attributes || info) return std::nullopt;
            return std::string();
        }
        if (attributes && !runsCover(*attributes, info, string.count)) return std::nullopt;
        if (!attributes && info) return std::nullopt;
        return utf8(string);
    }

    // A bare string, or an NSString object holding one inline.
    View::Object stringOf(const View::Object& o) const {
        if (isString(o)) return o;
        return held(o, kString, "NS.string", isString);
    }

    // Bare data, or an NSData object holding it inline.
    View::Object dataOf(const View::Object& o) const {
        if (o.kind == Kind::Data) return o;
        return held(o, kData, "NS.data", [](const View::Object& d) { return d.kind == Kind::Data; });
    }

    // What an object whose class the generic reader takes as `kind` (the
    // first of kDeciding its class names) holds inline under key, when it
    // is the value wanted.
    template <typename Wanted>
    View::Object held(const View::Object& o, unsigned kind, std::string_view key, Wanted wanted) const {
        const unsigned bits = o.kind == Kind::Dictionary ? classes(o) & kDeciding : 0;
        if (!(bits & kind) || (bits & (kind - 1))) return {};
        const std::optional<View::Object> inner = m_view.find(o, key);
        return inner && wanted(*inner) ? *inner : View::Object();
    }

    // One attribute dictionary without NSAttributeInfo, or a list of them
    // whose runs, as NSAttributeInfo lays them, cover exactly `length`
    // units.
    bool runsCover(const View::Object& attributes, const std::optional<View::Object>& info, std::uint64_t length) const {
        if (attributes.kind != Kind::Dictionary) return false;
        if (!info) return true;
        const View::Object runs = dataOf(*info);
        const std::optional<View::Object> list = m_view.find(attributes, "NS.objects");
        if (runs.kind != Kind::Data || !list || list->kind != Kind::Array) return false;
        const QByteArrayView bytes(runs.payload, qsizetype(runs.count));
        return textparts::forEachRun(bytes, length, list->count, [](std::uint64_t, std::uint64_t) {});
    }

    // The string's characters in UTF-8, as QString::toUtf8 gives them.
    static std::string utf8(const View::Object& string) {
        const unsigned char* p = string.payload;
        std::string out;
        if (string.kind == Kind::Latin1String) {
            AppendUtf8(out, size_t(string.count), [p](size_t i) { return char16_t(p[i]); });
            return out;
        }
        const auto unit = [p](size_t i) { return char16_t((p[2 * i] << 8) | p[2 * i + 1]); };
        if (AppendUtf8(out, size_t(string.count), unit)) return out;
        // A surrogate without its other half: Qt's own conversion.
        QString text(qsizetype(string.count), Qt::Uninitialized);
        for (size_t k = 0; k < size_t(string.count); ++k) text[qsizetype(k)] = QChar(unit(k));
        return text.toStdString();
    }

    const View& m_view;
    View::Object m_objects;
};

} // namespace

std::optional<std::string> unarchiveAttributedCharacters(std::string_view bytes) {
    try {
        if (const std::optional<View> view = View::open(bytes))
            if (std::optional<std::string> characters = CharactersReader(*view).read()) return characters;
        // Another shape, or damage: the full reading decides.
        const std::optional<AttributedText> text = unarchiveAttributedText(bytes);
        if (!text) return std::nullopt;
        return text->text().toStdString();
    } catch (const std::exception&) {  // out of memory
        return std::nullopt;
    }
}

} // namespace platform
