/*
 * Works out which running programs stand in the way of the removal. The constructor collects the
 * installed hosts once, while each runningHosts() call looks at the processes anew. Its entries
 * for installed hosts point to objects the model deletes, so a RunningList must not be used after
 * the model is gone.
 */
#include "uninstaller/InstallModel.h"

#include "uninstaller/BuildSettings.h"
#include "uninstaller/ProcessList.h"

#include <algorithm>

const char kPluginFileName[] = "lustrane7-plugin.so";

namespace {

// The companion photo editor's program carries the former maker name in front.
const char kExceptionProduct[] = "Fotivo";

// Changes only A to Z, so the bytes of UTF-8 names pass through untouched.
std::string lowerAscii(std::string text) {
    for (char& c : text)
        if (c >= 'A' && c <= 'Z')
            c = static_cast<char>(c - 'A' + 'a');
    return text;
}

} // namespace

std::string RunningStandalone::info(int key) const {
    return key == static_cast<int>(InfoKey::DisplayName) ? m_productName : std::string();
}

std::string RunningPluginHost::info(int key) const {
    return key == static_cast<int>(InfoKey::DisplayName) ? m_imageName : std::string();
}

InstallModel::InstallModel() : m_installedHosts(findPhotoshopHosts()) {
    m_runningCheckHosts.assign(m_installedHosts.begin(), m_installedHosts.end());
}

InstallModel::~InstallModel() {
    for (PhotoshopHost* host : m_installedHosts)
        delete host;
}

RunningList InstallModel::runningHosts() const {
    RunningList result;
    for (const IVantrokeHost* host : m_runningCheckHosts)
        if (isProcessRunning(host->folder(FolderKind::Executable)))
            result.entries.push_back(host);
    for (const std::string& image : processesMapping(kPluginFileName)) {
        result.owned.push_back(std::make_unique<RunningPluginHost>(image));
        // The raw pointer stays good while `owned` grows, because the vector moves the unique_ptrs
        // and not the objects they hold.
        result.entries.push_back(result.owned.back().get());
    }

    std::vector<std::string> images;
    processImageNames(images);
    for (std::string& image : images)
        image = lowerAscii(image);
    std::vector<std::string> products;
    splitText(standaloneProducts(), ";", products);
    for (const std::string& product : products) {
        // The exception is looked up as maker name, space, product name; other products by their
        // name alone. Both sides are in lower case, as the comparison below is exact.
        std::string exe =
            product == kExceptionProduct ? lowerAscii(std::string("Vantroke")) + " " : std::string();
        exe += lowerAscii(product);
        if (std::find(images.begin(), images.end(), exe) != images.end()) {
            result.owned.push_back(std::make_unique<RunningStandalone>(product));
            result.entries.push_back(result.owned.back().get());
        }
    }
    return result;
}

// Appends to pieces without clearing it. "a;;b" gives "a", "" and "b", and a trailing delimiter
// gives a last empty piece. An empty delimiter would match at the same place forever, hence the
// early return.
void splitText(const std::string& text, const std::string& delimiter, std::vector<std::string>& pieces) {
    if (text.empty() || delimiter.empty())
        return;
    size_t start = 0;
    for (;;) {
        const size_t found = text.find(delimiter, start);
        if (found == std::string::npos) {
            pieces.push_back(text.substr(start));
            return;
        }
        pieces.push_back(text.substr(start, found - start));
        start = found + delimiter.size();
    }
}
