#include "foundation/globals.h"

#include "platform/files.h"

#include <QFile>
#include <QXmlStreamReader>

#include <cstdlib>

namespace Globals {

namespace {

// Leading decimal number of a field; 0 when it does not start with a digit.
int64_t leadingNumber(const std::string& field) {
    int64_t v = 0;
    for (char c : field) {
        if (c < '0' || c > '9') break;
        v = v * 10 + (c - '0');
        if (v > 1000000) break;
    }
    return v;
}

// "ProductVersion" of a system version list in XML property-list form.
std::string productVersionFromList(const std::string& path) {
    QFile f(QString::fromStdString(path));
    if (!f.open(QIODevice::ReadOnly)) return {};
    QXmlStreamReader xml(&f);
    bool next = false;
    while (!xml.atEnd()) {
        xml.readNext();
        if (!xml.isStartElement()) continue;
        if (xml.name() == QLatin1String("key")) {
            next = xml.readElementText() == QLatin1String("ProductVersion");
        } else if (next && xml.name() == QLatin1String("string")) {
            return xml.readElementText().toStdString();
        } else {
            next = false;
        }
    }
    return {};
}

} // namespace

int64_t OSVersionFromText(const std::string& text) {
    size_t dot = text.find('.');
    std::string first = text.substr(0, dot);
    std::string second;
    if (dot != std::string::npos) {
        size_t dot2 = text.find('.', dot + 1);
        second = text.substr(dot + 1, dot2 == std::string::npos ? std::string::npos : dot2 - dot - 1);
    }
    return leadingNumber(first) * 100 + leadingNumber(second);
}

void gGetOSInfo() {
    // A system version list, when one is present, decides; the variable lets
    // tests and unusual installations point at another one. Linux otherwise
    // counts as a modern system.
    const char* env = std::getenv("QM_SYSTEM_VERSION_PLIST");
    std::string path = env && *env ? env : "/System/Library/CoreServices/SystemVersion.plist";
    std::string version;
    if (platform::FolderItem(path).exists()) version = productVersionFromList(path);
    else version = "11.0";
    gOSVer = OSVersionFromText(version);
    if (gOSVer >= 1016) gBigSur = true;
}

} // namespace Globals
