// A text file opened by the main window's "open text" command, in each
// encoding of the open panel's list (Window1::GetText, the whole read:
// fold joining for UTF-8, conversion, line ends), and the encoding guesser
// with the conversions that use it. Check: text converted from a legacy
// encoding is valid UTF-8.
#include "fuzztarget.h"

#include <cstdlib>

#include "chrome/openpanel.h"
#include "foundation/textenco.h"
#include "platform/files.h"
#include "zovozazor/window1.h"

#include <QString>
#include <QStringDecoder>

namespace {

// A byte-order mark at the start is a character like any other here.
bool validUtf8(const std::string& s) {
    QStringDecoder decoder(QStringConverter::Utf8,
                           QStringConverter::Flag::Stateless | QStringConverter::Flag::ConvertInitialBom);
    (void)decoder.decode(QByteArrayView(s.data(), qsizetype(s.size())));
    return !decoder.hasError();
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::string text(fuzzing::bytes(data, size));

    const platform::FolderItem file(fuzzing::writeScratch("opened.txt", text));
    for (int64_t row = 0; row <= 4; ++row)
        if (!zovozazor::Window1::GetText(file, chrome::EncodingOfRow(row))) std::abort();

    (void)TextEnco::GuessJapaneseEncoding(text);
    (void)TextEnco::gEncTextGetEnc(text);
    (void)TextEnco::gEncUTF8alt(text, "Shift_JIS");
    if (!validUtf8(TextEnco::gEncText(text, "Auto", "UTF-8")) &&
        TextEnco::gInternetName(TextEnco::gEncTextGetEnc(text)) != "UTF-8")
        std::abort();
    for (const char* from : {"Shift-JIS", "EUC", "JIS", "UTF-16"})
        if (!validUtf8(TextEnco::gEncText(text, from, "UTF-8"))) std::abort();
    (void)TextEnco::gEncText(text, "UTF-8", "Shift-JIS");
    return 0;
}
