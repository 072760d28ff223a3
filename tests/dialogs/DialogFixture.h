#pragma once
// What the dialog tests share: their own support directory and user defaults,
// a presets store over them, and alerts and file panels answered at once.

#include "platform/appkit/AlertPresenter.h"
#include "platform/appkit/FilePanelPresenter.h"
#include "platform/defaults/UserDefaults.h"
#include "presets/PresetsManager.h"

#include <QDir>
#include <QTemporaryDir>
#include <gtest/gtest.h>
#include <memory>

// Returns a default-made response at once, so no test waits at a modal alert.
struct AnsweringAlerts : AlertPresenter {
    QList<Alert> shown;
    AlertResponse runModal(const Alert& alert) override
    {
        shown << alert;
        return {};
    }
};

// Records each open panel and answers with the next prepared choice.
struct AnsweringPanels : FilePanelPresenter {
    QList<OpenPanelRequest> openRequests;
    QStringList choices;
    QStringList runOpenPanel(const OpenPanelRequest& request) override
    {
        openRequests << request;
        // Each call uses up one choice; with none left the answer is an empty list, meaning
        // nothing was chosen.
        return choices.isEmpty() ? QStringList() : QStringList { choices.takeFirst() };
    }
    std::optional<QString> runSavePanel(const SavePanelRequest&) override { return std::nullopt; }
};

class DialogTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(m_dir.isValid());
        qputenv("XDG_DATA_HOME", QFile::encodeName(m_dir.filePath("data")));
        UserDefaults& defaults = UserDefaults::standard();
        defaults.setStorageFile(m_dir.filePath("defaults.conf"));
        defaults.registerDefaults(
            { { "fileExportAdvancedMode", false }, { "fileExportReplicateOriginalDirStructure", false },
                { "fileExportReplicationStartDirectory", m_dir.filePath("pictures") } });
        ASSERT_TRUE(QDir().mkpath(m_dir.filePath("data/Orvane/Glimmora")));
        // Only the folder is created, not the two files, so the store starts without saved
        // presets.
        defaults.setValue("exportPresetsFile", m_dir.filePath("data/Orvane/Glimmora/ExportPresets.glepr"));
        defaults.setValue("userPresetsFile", m_dir.filePath("data/Orvane/Glimmora/UserPresets.glppr"));
        // install returns the presenter it replaces. It must be put back, because the new ones are
        // members and die with the fixture.
        m_previousAlerts = AlertPresenter::install(&m_alerts);
        m_previousPanels = FilePanelPresenter::install(&m_panels);
        m_presets = std::make_unique<PresetsManager>();
    }
    void TearDown() override
    {
        m_presets.reset();
        AlertPresenter::install(m_previousAlerts);
        FilePanelPresenter::install(m_previousPanels);
        qunsetenv("XDG_DATA_HOME");
    }

    static ExportPresetPtr preset(const QString& name)
    {
        auto p = std::make_shared<ExportPreset>();
        p->setName(name);
        return p;
    }
    QStringList names() const
    {
        QStringList n;
        // A preset without a name gives an empty string, so the list keeps one entry per preset.
        for (const ExportPresetPtr& p : m_presets->exportPresets())
            n << p->name().value_or(QString());
        return n;
    }

    QTemporaryDir m_dir;
    AnsweringAlerts m_alerts;
    AnsweringPanels m_panels;
    AlertPresenter* m_previousAlerts = nullptr;
    FilePanelPresenter* m_previousPanels = nullptr;
    // A pointer, so that it can be built after the redirection and destroyed before the presenters
    // change back.
    std::unique_ptr<PresetsManager> m_presets;
};
