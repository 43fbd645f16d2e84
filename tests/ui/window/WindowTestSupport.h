#pragma once

#include "tests/filter/TestSupport.h"
#include "tests/ui/UiTestSupport.h"

#include "app/AppImageIO.h"
#include "app/console/ConsoleRenderDelegate.h"
#include "app/console/TerminalProgress.h"
#include "filter/EffectFilterFactory.h"
#include "filter/LustraneFilter.h"
#include "filter/ParameterRegistry.h"
#include "render/final/Renderer.h"
#include "ui/common/UsageMaps.h"
#include "ui/presets/PresetQuestions.h"
#include "ui/presets/SettingsTreeWidget.h"
#include "ui/preview/Preview.h"
#include "ui/preview/PreviewView.h"
#include "ui/window/FilterWindow.h"
#include "ui/window/EffectSwitch.h"

#include <gtest/gtest.h>

#include <QCryptographicHash>
#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <QToolButton>

#include <memory>

namespace lustrane::test {

// Answers every question of the presets trees without a dialog, and keeps what was said.
struct QuietQuestions : PresetQuestions {
    QStringList notices;
    bool askNameAndCategory(QWidget*, QString& n, QString& c) override {
        n = QStringLiteral("Mine");
        c = QStringLiteral("Stuff");
        return true;
    }
    bool confirm(QWidget*, const QString&) override { return true; }
    ClashAnswer askClash(QWidget*, const QString&) override { return ClashAnswer::KeepBoth; }
    bool editProperties(QWidget*, PresetProperties&, bool) override { return false; }
    QString chooseExportFolder(QWidget*) override { return QString(); }
    QStringList chooseImportFiles(QWidget*) override { return {}; }
    void notice(QWidget*, const QString& text) override { notices << text; }
};

inline QByteArray fileHash(const QString& path) {
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return QByteArray();
    return QCryptographicHash::hash(file.readAll(), QCryptographicHash::Sha256);
}

// Presets, settings folders and copies of the samples in a temporary folder, the
// standalone adapter over the copies, the filter service and the window.
class WindowFixture : public ::testing::Test {
protected:
    void SetUp() override {
        ensureUiApplication();
        // The program's file writers, as its application object installs them.
        AppImageIO::install();
        QSettings().clear();
        m_scope.environment.common = m_dir.path() + "/common";
        m_scope.environment.user = m_dir.path() + "/user";
        m_scope.environment.roaming = m_dir.path() + "/user";
        const QString factory = m_dir.path() + "/common/Vantroke/Lustrane 7/Lustrane";
        QDir().mkpath(factory);
        QDir().mkpath(m_dir.path() + "/user/Vantroke/Lustrane 7/Lustrane");
        const QDir resources(QStringLiteral(LUSTRANE_SOURCE_DIR "/resources/Presets"));
        for (const QString& file : resources.entryList({"*.f1s"}, QDir::Files))
            QFile::copy(resources.filePath(file), factory + "/" + file);
        QDir().mkpath(m_dir.path() + "/files");
        setPresetQuestions(&answers);
    }
    void TearDown() override {
        window.reset();
        if (service)
            destroyGeneralFilter(service);
        service = nullptr;
        setPresetQuestions(nullptr);
    }

    // A copy of the sample in the test's folder (under another name when given).
    QString copySample(const char* sample, const QString& as = QString()) {
        const QString target = m_dir.path() + "/files/" + (as.isEmpty() ? QString::fromLatin1(sample) : as);
        QFile::copy(sampleFile(sample), target);
        QFile(target).setPermissions(QFileDevice::ReadOwner | QFileDevice::WriteOwner);
        return target;
    }
    QString folder() const { return m_dir.path(); }

    // Opens the window over the files, with the setting of that name first when given.
    void open(const QStringList& files, const QString& setting = QString(),
              std::unique_ptr<StandaloneHostAdapter> custom = nullptr) {
        adapter = custom ? std::move(custom) : std::make_unique<StandaloneHostAdapter>();
        adapter->addFiles(files);
        service = createGeneralFilter(adapter.get(), 0);
        general = dynamic_cast<GeneralFilter*>(service);
        ASSERT_TRUE(general);
        if (!setting.isEmpty()) {
            ASSERT_TRUE(applySettingByName(*general, setting));
        }
        window = std::make_unique<FilterWindow>(nullptr, FilterWindow::Kind::Effects);
        // As "-s:" on the command line.
        window->setStartSettingGiven(!setting.isEmpty());
        window->InitializeUI();
        window->show();
        ASSERT_TRUE(waitFor([&] {
            return window->factoryTree() && !window->factoryTree()->isFilling() &&
                   !window->userTree()->isFilling() && adapter->currentImageIndex() >= 0;
        }));
        QCoreApplication::processEvents();
    }

    // Closes the window as the user would (OK or Cancel) and lets the program end.
    void closeWith(bool ok) {
        if (ok)
            window->OnOk();
        else
            window->OnCancel();
        window.reset();
        destroyGeneralFilter(service);
        service = nullptr;
        general = nullptr;
    }

    int effect() { return general->currentParameters().value(keys::FilterMode).toInt(); }
    // An int parameter of the current effect, for edits that undo can see.
    int intKeyOfEffect() {
        for (std::int32_t key : parameterKeysOfEffect(effect()))
            if (parameterType(key) == 2)
                return key;
        return 0;
    }
    // Renders the files as the program does after OK: each with its stored setting.
    int renderAccepted() {
        renderLog.clear();
        TerminalProgress terminal([this](const QByteArray& text) { renderLog += text; }, false,
                                  [] { return 0; });
        const std::shared_ptr<Filter> filter = general->filter();
        ConsoleRenderDelegate delegate(adapter.get(), &terminal, [filter](const ParameterMap& p) {
            return filter->effectDisplayName(p.value(keys::FilterMode).toInt());
        });
        Renderer renderer;
        return renderer.renderToDisk(&delegate, adapter->imageIDs()) == 0 ? 0 : 1;
    }

    QTemporaryDir m_dir;
    ScopedEnvironment m_scope;
    QuietQuestions answers;
    std::unique_ptr<StandaloneHostAdapter> adapter;
    IGeneralFilter* service = nullptr;
    GeneralFilter* general = nullptr;
    std::unique_ptr<FilterWindow> window;
    QByteArray renderLog;
};

} // namespace lustrane::test
