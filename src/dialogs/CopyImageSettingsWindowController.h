#pragma once

#include "dialogs/CopySettingsRules.h"

#include <QDialog>
#include <QList>
#include <memory>

class ImageSettings;
class QCheckBox;
class QLabel;
class QLineEdit;
class QPushButton;
class QTableWidget;

// The sheet in which the user chooses which settings of the selected photo
// are copied, or saved as a preset: plain check boxes for the processing and
// metadata groups with their items, the metadata fields in a table, a name
// field for the preset modes. The application controller prepares it before
// every showing and reads the choices back; the ticks stay between showings.
class CopyImageSettingsWindowController : public QDialog {
    Q_OBJECT

public:
    explicit CopyImageSettingsWindowController(QWidget* parent = nullptr);
    ~CopyImageSettingsWindowController() override;

    CopySettingsRules& rules() { return m_rules; }
    const CopySettingsRules& rules() const { return m_rules; }
    bool flag(CopySettingsRules::Flag f) const { return m_rules.flag(f); }
    void setFlag(CopySettingsRules::Flag f, bool on) { m_rules.setFlag(f, on); }

    bool creatingNewUserPreset() const { return m_rules.creatingNewUserPreset(); }
    void setCreatingNewUserPreset(bool on) { m_rules.setCreatingNewUserPreset(on); }
    bool enableSaveButton() const { return m_rules.enableSaveButton(); }

    // The preset name of the name field; "New Preset" at start.
    QString name() const { return m_name; }
    void setName(const QString& name);
    // The selected photo's own settings, only held here.
    std::shared_ptr<ImageSettings> imageSettings() const { return m_imageSettings; }
    void setImageSettings(std::shared_ptr<ImageSettings> settings) { m_imageSettings = std::move(settings); }

    QString messegeText() const;
    QString saveButtonTitle() const;

    // All on for a sender tagged 1, else all off.
    Q_INVOKABLE void checkAll(QObject* sender);
    // Ends the sheet with 1 for a sender tagged 1, else 0.
    Q_INVOKABLE void closePanel(QObject* sender);

    // The controls, for tests.
    QCheckBox* checkBox(CopySettingsRules::Flag f) const { return m_boxes[f]; }
    QTableWidget* metadataTable() const { return m_table; }
    QLineEdit* nameField() const { return m_nameField; }
    QPushButton* saveButton() const { return m_saveButton; }

private:
    // Puts the choices into the controls, under signal blockers.
    void refresh();

    CopySettingsRules m_rules;
    QString m_name = QStringLiteral("New Preset");
    std::shared_ptr<ImageSettings> m_imageSettings;
    QList<QCheckBox*> m_boxes;
    QLabel* m_message = nullptr;
    QLineEdit* m_nameField = nullptr;
    QTableWidget* m_table = nullptr;
    QPushButton* m_saveButton = nullptr;
};
