/*
 * Shows a set of copy rules as check boxes and a metadata table, for copying settings or saving
 * them as a preset. Control runs in a circle: a user's click changes m_rules, whose changed
 * callback runs refresh(), which writes the rules back into the widgets with their signals
 * blocked. The rules hold the state and the widgets only mirror it. Only the preset name goes
 * straight from its field to m_name.
 */
#include "dialogs/CopyImageSettingsWindowController.h"

#include "presets/ImageSettings.h"

#include <QCheckBox>
#include <QFormLayout>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QSignalBlocker>
#include <QTableWidget>
#include <QVBoxLayout>

namespace {

int tagOf(const QObject* sender)
{
    // A null sender or one without the property gives 0, the value that means uncheck or cancel.
    return sender ? sender->property("tag").toInt() : 0;
}

QPushButton* taggedButton(const QString& title, int tag, QWidget* parent)
{
    auto* button = new QPushButton(title, parent);
    button->setProperty("tag", tag);
    // Buttons in a QDialog are auto-default, so Enter would press whichever has the focus; with
    // this off it stays with the Save button.
    button->setAutoDefault(false);
    return button;
}

} // namespace

CopyImageSettingsWindowController::CopyImageSettingsWindowController(QWidget* parent)
    : QDialog(parent)
{
    setObjectName(QStringLiteral("CopyImageSettingsWindow"));
    setWindowModality(Qt::WindowModal);
    using R = CopySettingsRules;
    // The titles stand in the order of the flags: box f shows title f and sets flag f, so a new
    // flag needs its title at the same position.
    static const char* const kTitles[R::FlagCount] = { "Adjustments", "Color", "Exposure", "Contrast",
        "Saturation", "Sharpening", "Color noise reduction", "Luminance noise reduction", "Crop aspect ratio",
        "Crop and straighten", "Creative effects", "Metadata", "GPS data" };
    for (int f = 0; f < R::FlagCount; ++f) {
        auto* box = new QCheckBox(QString::fromUtf8(kTitles[f]), this);
        connect(box, &QCheckBox::toggled, this, [this, f](bool on) { m_rules.setFlag(R::Flag(f), on); });
        m_boxes.append(box);
    }
    for (R::Flag header : { R::ProcessingOptions, R::Effects, R::Metadata }) {
        QFont bold = m_boxes[header]->font();
        bold.setBold(true);
        m_boxes[header]->setFont(bold);
    }

    m_message = new QLabel(this);
    m_nameField = new QLineEdit(this);
    // textEdited comes only from the user's typing, not from setText(), which is why setName()
    // stores the name itself.
    connect(m_nameField, &QLineEdit::textEdited, this, [this](const QString& text) { m_name = text; });

    auto* processing = new QGridLayout;
    processing->addWidget(m_boxes[R::ProcessingOptions], 0, 0, 1, 2);
    const R::Flag items[] = { R::Color, R::Exposure, R::Contrast, R::Saturation, R::Sharpening, R::ColorNoise,
        R::LuminanceNoise, R::CropAspectRatio, R::CropAndStraighten };
    // Two columns below the header in row 0: item 0 goes to row 1, column 0, item 3 to row 2,
    // column 1, and item 8 to row 5, column 0.
    for (int i = 0; i < 9; ++i)
        processing->addWidget(m_boxes[items[i]], 1 + i / 2, i % 2);
    processing->setColumnMinimumWidth(0, 200);
    processing->setContentsMargins(0, 0, 0, 0);
    for (int i = 0; i < 9; ++i)
        m_boxes[items[i]]->setContentsMargins(18, 0, 0, 0);

    // A table row and its metadata setting share one index, and the rows are made only here;
    // refresh() relies on the list keeping its size and order.
    m_table = new QTableWidget(int(m_rules.metadataSettings().size()), 2, this);
    m_table->setHorizontalHeaderLabels({ tr("Field"), tr("Value") });
    m_table->verticalHeader()->hide();
    m_table->horizontalHeader()->setStretchLastSection(true);
    m_table->setColumnWidth(0, 200);
    m_table->setSelectionMode(QAbstractItemView::NoSelection);
    m_table->setEditTriggers(QAbstractItemView::NoEditTriggers);
    m_table->setMinimumHeight(220);
    for (int row = 0; row < m_table->rowCount(); ++row) {
        auto* label = new QTableWidgetItem(m_rules.metadataSettings()[row].text);
        label->setFlags(Qt::ItemIsEnabled | Qt::ItemIsUserCheckable);
        m_table->setItem(row, 0, label);
        auto* value = new QTableWidgetItem;
        value->setFlags(Qt::ItemIsEnabled);
        m_table->setItem(row, 1, value);
    }
    // Connected after the rows are filled, since setItem() also raises itemChanged and would write
    // unchecked rows into the rules. Column 1 only displays values and is ignored.
    connect(m_table, &QTableWidget::itemChanged, this, [this](QTableWidgetItem* item) {
        if (item->column() == 0)
            m_rules.setRowUsed(item->row(), item->checkState() == Qt::Checked);
    });

    // The tag carries the meaning of the click: 1 checks all or accepts, 0 unchecks all or
    // cancels.
    auto* checkAllOn = taggedButton(tr("Check All"), 1, this);
    auto* checkAllOff = taggedButton(tr("Uncheck All"), 0, this);
    auto* cancel = taggedButton(tr("Cancel"), 0, this);
    // The title is empty until refresh() sets "Save" or "Copy".
    m_saveButton = taggedButton(QString(), 1, this);
    m_saveButton->setDefault(true);
    connect(checkAllOn, &QPushButton::clicked, this, [this, checkAllOn] { checkAll(checkAllOn); });
    connect(checkAllOff, &QPushButton::clicked, this, [this, checkAllOff] { checkAll(checkAllOff); });
    connect(cancel, &QPushButton::clicked, this, [this, cancel] { closePanel(cancel); });
    connect(m_saveButton, &QPushButton::clicked, this, [this] { closePanel(m_saveButton); });

    auto* nameRow = new QFormLayout;
    nameRow->addRow(tr("Preset name:"), m_nameField);
    auto* metadataRow = new QHBoxLayout;
    metadataRow->addWidget(m_boxes[R::Metadata]);
    metadataRow->addSpacing(24);
    metadataRow->addWidget(m_boxes[R::GpsInfo]);
    metadataRow->addStretch();
    auto* buttons = new QHBoxLayout;
    buttons->addWidget(checkAllOn);
    buttons->addWidget(checkAllOff);
    buttons->addStretch();
    buttons->addWidget(cancel);
    buttons->addWidget(m_saveButton);

    auto* layout = new QVBoxLayout(this);
    layout->addWidget(m_message);
    layout->addLayout(nameRow);
    layout->addLayout(processing);
    layout->addWidget(m_boxes[R::Effects]);
    layout->addLayout(metadataRow);
    layout->addWidget(m_table, 1);
    layout->addLayout(buttons);
    resize(520, 640);

    // Set last, because refresh() touches every widget made above; the direct call then shows the
    // rules' starting state.
    m_rules.changed = [this] { refresh(); };
    refresh();
}

CopyImageSettingsWindowController::~CopyImageSettingsWindowController()
{
    // The callback captures this and reaches the widgets, so it is cleared before they are torn
    // down.
    m_rules.changed = nullptr;
}

void CopyImageSettingsWindowController::setName(const QString& name)
{
    m_name = name;
    m_nameField->setText(name);
}

QString CopyImageSettingsWindowController::messegeText() const
{
    return creatingNewUserPreset() ? QStringLiteral("Save the following settings from the selected image:")
                                   : QStringLiteral("Copy the following settings from the selected image:");
}

QString CopyImageSettingsWindowController::saveButtonTitle() const
{
    return creatingNewUserPreset() ? QStringLiteral("Save") : QStringLiteral("Copy");
}

void CopyImageSettingsWindowController::checkAll(QObject* sender)
{
    m_rules.checkAll(tagOf(sender) == 1);
}

void CopyImageSettingsWindowController::closePanel(QObject* sender)
{
    // The results match QDialog's Accepted (1) and Rejected (0).
    done(tagOf(sender) == 1 ? 1 : 0);
}

void CopyImageSettingsWindowController::refresh()
{
    for (int f = 0; f < CopySettingsRules::FlagCount; ++f) {
        // Without the blocker setChecked() would emit toggled and write back into the rules while
        // they are still being shown.
        QSignalBlocker block(m_boxes[f]);
        m_boxes[f]->setChecked(m_rules.flag(CopySettingsRules::Flag(f)));
    }
    const bool preset = creatingNewUserPreset();
    // Crop and straighten can be chosen only when copying, the name only when saving a preset.
    // Disabling the box does not clear its flag.
    m_boxes[CopySettingsRules::CropAndStraighten]->setEnabled(!preset);
    m_nameField->setEnabled(preset);
    m_message->setText(messegeText());
    m_saveButton->setText(saveButtonTitle());
    m_saveButton->setEnabled(enableSaveButton());
    // Blocks the table's own itemChanged, which both calls below would raise; the model's signals
    // still go out, so the view repaints.
    QSignalBlocker block(m_table);
    const auto& rows = m_rules.metadataSettings();
    for (int row = 0; row < m_table->rowCount(); ++row) {
        m_table->item(row, 0)->setCheckState(rows[row].useFlag ? Qt::Checked : Qt::Unchecked);
        m_table->item(row, 1)->setText(rows[row].value);
    }
}
