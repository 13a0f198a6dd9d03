/*
 * Collects platform keys from the metadata of the files in the plugin folders, which needs no
 * QApplication.
 */
#include "PlatformPlugins.h"

#include <QDir>
#include <QJsonArray>
#include <QJsonObject>
#include <QLibraryInfo>
#include <QPluginLoader>

#include <algorithm>

namespace kx {

std::vector<std::string> AvailableQtPlatforms() {
    QStringList folders = qEnvironmentVariable("QT_QPA_PLATFORM_PLUGIN_PATH").split(':', Qt::SkipEmptyParts);
    folders << QLibraryInfo::path(QLibraryInfo::PluginsPath) + "/platforms";
    std::vector<std::string> keys;
    for (const QString& folder : folders) {
        // A folder that doesn't exist lists no files, and a file that is no Qt plugin has no keys
        // to add.
        for (const QString& file : QDir(folder).entryList(QDir::Files)) {
            // The plugin's own metadata, read without loading its code.
            const QJsonObject meta = QPluginLoader(folder + "/" + file).metaData().value("MetaData").toObject();
            for (const auto key : meta.value("Keys").toArray()) keys.push_back(key.toString().toLower().toStdString());
        }
    }
    std::sort(keys.begin(), keys.end());
    // unique() drops only neighbouring repeats, so the sort must come first.
    keys.erase(std::unique(keys.begin(), keys.end()), keys.end());
    return keys;
}

}  // namespace kx
