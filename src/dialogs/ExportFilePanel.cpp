/*
 * Builds and runs the sheet that confirms an export to files. A container shows either the normal
 * or the advanced subview, depending on a mode kept in the user defaults. Changes of type, path or
 * mode end in refreshGUI, which derives visibility, the editor's mode and the OK button from the
 * type and the directory; reloadSubview swaps the views and adjusts the heights. begin attaches
 * the sheet to its host and opens it; closing by button, Escape or window close leads through
 * closePanel to ended, which detaches it and calls the callback once.
 */
#include "dialogs/ExportFilePanel.h"

#include "dialogs/ExportPresetView.h"
#include "dialogs/PathControl.h"
#include "dialogs/SingleExportPresetSelection.h"
#include "export/ExportEngine.h"
#include "platform/defaults/UserDefaults.h"
#include "presets/ExportPresetsController.h"
#include "presets/PresetsManager.h"

#include <QButtonGroup>
#include <QCheckBox>
#include <QEvent>
#include <QFrame>
#include <QHBoxLayout>
#include <QLabel>
#include <QMenu>
#include <QPushButton>
#include <QRadioButton>
#include <QVBoxLayout>

namespace {
// These values are written as soon as their controls change, so Cancel does not take them back.
const QString kAdvancedModeKey = QStringLiteral("fileExportAdvancedMode");
const QString kReplicationStartKey = QStringLiteral("fileExportReplicationStartDirectory");
const QString kReplicateKey = QStringLiteral("fileExportReplicateOriginalDirStructure");
} // namespace

// The parent stays null although a host is given; begin attaches the panel for the time it is
// shown. The first reloadSubview and refreshGUI run before the preset editor exists, which is why
// refreshGUI tests for it.
ExportFilePanel::ExportFilePanel(QWidget* host, PresetsManager* presets)
    : QDialog(nullptr)
    , m_host(host)
    , m_presets(presets)
    , m_exportType(FileExportTypeDirectory)
{
    setWindowTitle(QStringLiteral("Export Images"));
    buildWindow();
    reloadSubview();
    refreshGUI();
    m_presetSelection
        = new SingleExportPresetSelection(m_presets ? m_presets->currentExportPreset() : nullptr, this);
    m_exportPresetView = new ExportPresetView(m_presetSelection, m_exportPresetSubviewContainer);
    m_exportPresetSubviewContainer->layout()->addWidget(m_exportPresetView);
    // The editor shows and hides rows: the advanced view takes its new height.
    connect(m_exportPresetView, &ExportPresetView::guiUpdated, this, [this] {
        // Only the advanced view contains the editor, and an update that leaves its height alone
        // needs no new layout.
        if (isAdvancedMode() && m_advancedSubview->sizeHint().height() != m_subviewContainer->height())
            reloadSubview();
    });
    // Polishing applies the style first, so that the size hints measured next take it into
    // account.
    ensurePolished();
    reloadSubview();
    adjustSize();
    m_replicationStartPathControl->setPath(UserDefaults::standard().stringValue(kReplicationStartKey));
    connect(this, &ExportFilePanel::exportTypeChanged, this, &ExportFilePanel::refreshGUI);
    refreshGUI();
    // The store keeps this callback after the constructor returns, so it captures a guarded
    // pointer and yields null once the panel is gone.
    if (m_presets)
        m_presets->setLastUsedExportPresetStandIn([self = QPointer<ExportFilePanel>(this)] {
            return self && self->m_exportPresetView ? self->m_exportPresetView->presetWithRememberedValues()
                                                    : nullptr;
        });
}

ExportFilePanel::~ExportFilePanel()
{
    // The next sheet starts on the directory type: the user's naming and format come back now.
    if (m_exportPresetView)
        m_exportPresetView->setReplaceOriginalFilesMode(false);
    if (m_presets)
        m_presets->setLastUsedExportPresetStandIn(nullptr);
}

void ExportFilePanel::buildWindow()
{
    auto* layout = new QVBoxLayout(this);
    // The window takes the size hint of its layout, and the user cannot resize it.
    layout->setSizeConstraint(QLayout::SetFixedSize);
    m_radioGroup = new QButtonGroup(this);
    for (const QString& type :
        { FileExportTypeDirectory, FileExportTypeOriginalLocation, FileExportTypeReplaceOriginals }) {
        auto* radio = new QRadioButton(type, this);
        // The type string is both the button's text and the key by which radioButtonForType and
        // refreshGUI match it.
        radio->setProperty("exportType", type);
        m_radioGroup->addButton(radio);
        m_radios << radio;
        layout->addWidget(radio);
        // clicked is not emitted by setChecked, so refreshGUI can set the buttons without coming
        // back here.
        connect(radio, &QRadioButton::clicked, this, [this, type] { setExportType(type); });
    }
    m_descriptionText = new QLabel(this);
    m_descriptionText->setWordWrap(true);
    m_descriptionText->setMinimumWidth(540);
    m_descriptionText->setAlignment(Qt::AlignLeft | Qt::AlignTop);
    // Room for three lines is kept even when the text is empty, as for the original location, so
    // that changing the type does not collapse this part of the window.
    m_descriptionText->setMinimumHeight(m_descriptionText->fontMetrics().lineSpacing() * 3);
    layout->addWidget(m_descriptionText);

    m_subviewContainer = new QWidget(this);
    auto* containerLayout = new QVBoxLayout(m_subviewContainer);
    containerLayout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(m_subviewContainer);
    // Hidden home of the subview that is not shown. It keeps that view owned and alive;
    // reloadSubview moves the views between here and the container.
    m_parking = new QWidget(this);
    m_parking->hide();
    m_parking->setLayout(new QVBoxLayout);
    m_normalSubview = buildNormalSubview();
    m_advancedSubview = buildAdvancedSubview();
    m_parking->layout()->addWidget(m_normalSubview);
    m_parking->layout()->addWidget(m_advancedSubview);

    auto* buttons = new QHBoxLayout;
    m_buttonShowAdvancedOptions = new QPushButton(this);
    // Buttons in a dialog are auto-default unless told otherwise, and Return would press the
    // focused one instead of OK.
    m_buttonShowAdvancedOptions->setAutoDefault(false);
    connect(
        m_buttonShowAdvancedOptions, &QPushButton::clicked, this, &ExportFilePanel::toggleAdvancedOptions);
    buttons->addWidget(m_buttonShowAdvancedOptions);
    buttons->addStretch(1);
    m_cancel = new QPushButton(QStringLiteral("Cancel"), this);
    // closePanel reads this tag to tell the buttons apart: 1 confirms, anything else cancels.
    m_cancel->setProperty("tag", 0);
    m_cancel->setAutoDefault(false);
    m_ok = new QPushButton(QStringLiteral("OK"), this);
    m_ok->setProperty("tag", 1);
    m_ok->setDefault(true);
    connect(m_cancel, &QPushButton::clicked, this, [this] { closePanel(m_cancel); });
    connect(m_ok, &QPushButton::clicked, this, [this] { closePanel(m_ok); });
    buttons->addWidget(m_cancel);
    buttons->addWidget(m_ok);
    layout->addLayout(buttons);
}

// Tag 1 marks an export directory control, of which each subview has one; tag 2 marks the
// replication start. pathControlDidChange uses the tag to decide which controls to update and
// whether to store the path.
PathControl* ExportFilePanel::makePathControl(int tag, QWidget* parent)
{
    auto* control = new PathControl(tag, parent);
    // Only the export directory may be made in the panel; the replication start exists already.
    control->setCanCreateDirectories(tag == 1);
    control->setPanelMessage(tag == 1
            ? QStringLiteral("Please choose the export directory")
            : QStringLiteral("Please choose the folder whose subfolders are repeated"));
    connect(control, &PathControl::pathActivated, this,
        [this, control](const QString& path) { pathControlDidChange(control, path); });
    return control;
}

// The view is made without a parent; buildWindow gives it one by adding it to the parking layout.
// The same holds for the advanced view.
QWidget* ExportFilePanel::buildNormalSubview()
{
    auto* view = new QWidget;
    auto* row = new QHBoxLayout(view);
    row->setContentsMargins(0, 0, 0, 0);
    m_normalDirectoryLabel = new QLabel(QStringLiteral("Directory:"), view);
    m_exportDirPathControl = makePathControl(1, view);
    row->addWidget(m_normalDirectoryLabel);
    row->addWidget(m_exportDirPathControl, 1);
    return view;
}

QWidget* ExportFilePanel::buildAdvancedSubview()
{
    auto* view = new QWidget;
    auto* column = new QVBoxLayout(view);
    column->setContentsMargins(0, 0, 0, 0);
    auto* directoryRow = new QHBoxLayout;
    m_advancedDirectoryLabel = new QLabel(QStringLiteral("Directory:"), view);
    m_exportDirAdvancedPathControl = makePathControl(1, view);
    directoryRow->addWidget(m_advancedDirectoryLabel);
    directoryRow->addWidget(m_exportDirAdvancedPathControl, 1);
    column->addLayout(directoryRow);

    m_replicationRow = new QWidget(view);
    auto* replicationRow = new QHBoxLayout(m_replicationRow);
    replicationRow->setContentsMargins(0, 0, 0, 0);
    m_replicate = new QCheckBox(QStringLiteral("Repeat the originals' folders below:"), m_replicationRow);
    // Restored before the signal is connected, so that loading the stored value does not write it
    // back.
    m_replicate->setChecked(UserDefaults::standard().boolValue(kReplicateKey));
    connect(m_replicate, &QCheckBox::toggled, this,
        [](bool on) { UserDefaults::standard().setValue(kReplicateKey, on); });
    m_replicationStartPathControl = makePathControl(2, m_replicationRow);
    replicationRow->addWidget(m_replicate);
    replicationRow->addWidget(m_replicationStartPathControl, 1);
    column->addWidget(m_replicationRow);

    auto* line = new QFrame(view);
    line->setFrameShape(QFrame::HLine);
    line->setFrameShadow(QFrame::Sunken);
    column->addWidget(line);
    auto* presetRow = new QHBoxLayout;
    presetRow->addWidget(new QLabel(QStringLiteral("Export preset:"), view));
    presetRow->addStretch(1);
    m_presetsButton = new QPushButton(QStringLiteral("Presets"), view);
    m_presetsButton->setAutoDefault(false);
    connect(m_presetsButton, &QPushButton::clicked, this, &ExportFilePanel::showExportPresetsMenu);
    presetRow->addWidget(m_presetsButton);
    column->addLayout(presetRow);
    // Stays empty here; the constructor puts the preset editor in once it has made the selection
    // object.
    m_exportPresetSubviewContainer = new QWidget(view);
    auto* editorLayout = new QVBoxLayout(m_exportPresetSubviewContainer);
    editorLayout->setContentsMargins(0, 0, 0, 0);
    column->addWidget(m_exportPresetSubviewContainer);
    return view;
}

bool ExportFilePanel::isAdvancedMode()
{
    // Read from the defaults on every call and not cached, so a changed value shows in the subview
    // only after reloadSubview.
    return UserDefaults::standard().boolValue(kAdvancedModeKey);
}

QString ExportFilePanel::descriptionForType(const QString& type)
{
    if (type == FileExportTypeDirectory)
        return QStringLiteral("New files will be created at the chosen directory.\nThe original files will "
                              "remain unchanged.\nIf files already exist, you get a warning and choose what "
                              "to do.");
    if (type == FileExportTypeReplaceOriginals)
        return QStringLiteral("The original files will be lost if there is no backup!\nThis is only "
                              "recommended when using Glimmora as an external editor in other applications "
                              "such as photo managers or Lightroom.");
    return QString();
}

QRadioButton* ExportFilePanel::radioButtonForType(const QString& type) const
{
    for (QRadioButton* radio : m_radios)
        if (radio->property("exportType").toString() == type)
            return radio;
    return nullptr;
}

QString ExportFilePanel::exportDirectory() const
{
    // setExportDirectory and pathControlDidChange set both controls to the same path, so switching
    // the mode keeps the directory.
    return (isAdvancedMode() ? m_exportDirAdvancedPathControl : m_exportDirPathControl)->path();
}

void ExportFilePanel::setExportDirectory(const QString& directory)
{
    m_exportDirPathControl->setPath(directory);
    m_exportDirAdvancedPathControl->setPath(directory);
    refreshGUI();
}

void ExportFilePanel::setExportType(const QString& type)
{
    // The early return keeps a click on the type already chosen from emitting again. Otherwise the
    // signal runs refreshGUI, which brings the buttons and the rest in line.
    if (type == m_exportType)
        return;
    m_exportType = type;
    emit exportTypeChanged();
}

void ExportFilePanel::begin(std::function<void(int returnCode)> done)
{
    // Kept until ended hands out the result; open below returns at once, so the caller learns the
    // outcome only through this callback.
    m_done = std::move(done);
    // Held by the engine, the dialog is the host's child only while it is shown,
    // so that a closed host never deletes it under the engine.
    if (m_host && parentWidget() != m_host)
        setParent(m_host, windowFlags() | Qt::Sheet);
    setWindowModality(Qt::WindowModal);
    refreshGUI();
    open();
}

void ExportFilePanel::closePanel(QObject* sender)
{
    // A null sender, or one without a tag property, gives 0.
    const int code = sender && sender->property("tag").toInt() == 1 ? 1 : 0;
    // A confirm that comes in while OK is disabled is ignored and the sheet stays open; cancelling
    // is possible at any time.
    if (code == 1 && !m_ok->isEnabled())
        return;
    done(code);
    ended(code);
}

void ExportFilePanel::reject()
{
    // QDialog calls this for Escape and for closing the window. Going through closePanel makes
    // sure that the callback still gets its 0 and the panel leaves its host.
    closePanel(nullptr);
}

void ExportFilePanel::ended(int code)
{
    if (parentWidget())
        setParent(nullptr, windowFlags() & ~Qt::Sheet);
    // The callback is moved out and the member cleared before the call, so a callback that begins
    // the sheet again does not lose its new one. The explicit null is needed because a moved-from
    // std::function has an unspecified state. No member is touched after the call.
    std::function<void(int)> done = std::move(m_done);
    m_done = nullptr;
    if (done)
        done(code);
}

void ExportFilePanel::toggleAdvancedOptions()
{
    const bool advanced = !isAdvancedMode();
    // Stored first, because the refresh that setExportType triggers and both calls at the end read
    // the mode from the defaults.
    UserDefaults::standard().setValue(kAdvancedModeKey, advanced);
    // The original location is offered in advanced mode only, so hiding the options must not leave
    // it chosen behind a disabled button.
    if (!advanced && m_exportType == FileExportTypeOriginalLocation)
        setExportType(FileExportTypeDirectory);
    reloadSubview();
    refreshGUI();
}

void ExportFilePanel::reloadSubview()
{
    QWidget* view = isAdvancedMode() ? m_advancedSubview : m_normalSubview;
    QLayout* container = m_subviewContainer->layout();
    // The view that is not wanted goes back to parking first, so the container holds one view at a
    // time. Adding it to the other layout also changes its parent.
    for (QWidget* shown : { m_normalSubview, m_advancedSubview })
        if (shown != view && shown->parentWidget() == m_subviewContainer) {
            container->removeWidget(shown);
            m_parking->layout()->addWidget(shown);
        }
    // Read before anything is resized, because the window height below replaces this part by the
    // view's: a window of 400 with a container of 40 and a view of 300 becomes 400 - 40 + 300 =
    // 660.
    const int containerHeight = m_subviewContainer->height();
    // The hint comes from the view's layout and ignores the fixed height set last time, so the
    // view can shrink as well as grow.
    const int viewHeight = view->sizeHint().height();
    view->setFixedHeight(viewHeight);
    // When the editor merely changed its rows, the view is already in place and only the heights
    // are updated.
    if (view->parentWidget() != m_subviewContainer) {
        m_parking->layout()->removeWidget(view);
        container->addWidget(view);
        view->show();
    }
    m_subviewContainer->setFixedHeight(viewHeight);
    // The window keeps the size its layout gives it: the container's change is the window's.
    const int windowHeight = height() - containerHeight + viewHeight;
    // Lets the layout settle now instead of at a later event, so that height() in the next test is
    // current.
    layout()->activate();
    // A panel neither shown nor given a size yet is left alone here; the constructor sizes it with
    // adjustSize.
    if (height() != windowHeight && (isVisible() || testAttribute(Qt::WA_Resized)))
        resize(width(), windowHeight);
    m_buttonShowAdvancedOptions->setText(
        isAdvancedMode() ? QStringLiteral("Hide advanced options") : QStringLiteral("Show advanced options"));
    // Offered in advanced mode only; it stays in place so that the window changes by the view alone.
    radioButtonForType(FileExportTypeOriginalLocation)->setEnabled(isAdvancedMode());
}

void ExportFilePanel::refreshGUI()
{
    // Unchecking the checked button of an exclusive group has no effect by itself; it goes off
    // when the button of the current type is checked.
    for (QRadioButton* radio : m_radios)
        radio->setChecked(radio->property("exportType").toString() == m_exportType);
    m_descriptionText->setText(descriptionForType(m_exportType));
    // Only the directory type uses a path and the repeated folders. With no directory chosen it
    // leaves OK disabled, while the other two types enable OK without one.
    const bool toDirectory = m_exportType == FileExportTypeDirectory;
    m_hideOutputDirectory = !toDirectory;
    m_hideReplicationConfig = !toDirectory;
    for (QWidget* w : std::initializer_list<QWidget*> { m_exportDirPathControl,
             m_exportDirAdvancedPathControl, m_normalDirectoryLabel, m_advancedDirectoryLabel })
        w->setHidden(m_hideOutputDirectory);
    m_replicationRow->setHidden(m_hideReplicationConfig);
    if (m_exportPresetView)
        m_exportPresetView->setReplaceOriginalFilesMode(m_exportType == FileExportTypeReplaceOriginals);
    // An export to a directory needs one.
    m_ok->setEnabled(!toDirectory || !exportDirectory().isEmpty());
    emit guiRefreshed();
}

void ExportFilePanel::pathControlDidChange(PathControl* control, const QString& path)
{
    // An empty path is ignored, so the controls keep the directory they had.
    if (!control || path.isEmpty())
        return;
    // For the export directory both controls are set, the hidden one too, and nothing is stored in
    // the defaults. The replication start has one control and is remembered.
    if (control->tag() == 1) {
        m_exportDirPathControl->setPath(path);
        m_exportDirAdvancedPathControl->setPath(path);
    } else {
        control->setPath(path);
        UserDefaults::standard().setValue(kReplicationStartKey, path);
    }
    refreshGUI();
}

QMenu* ExportFilePanel::makeExportPresetsMenu()
{
    auto* menu = new QMenu(this);
    QMenu* load = menu->addMenu(QStringLiteral("Load from preset"));
    // Without a store the submenu stays empty; the two items below are still added but return
    // without doing anything.
    if (m_presets) {
        for (const ExportPresetPtr& preset : m_presets->exportPresets()) {
            if (!preset)
                continue;
            QAction* item = load->addAction(preset->name().value_or(QString()));
            item->setData(QVariant::fromValue(static_cast<QObject*>(preset.get())));
            // The menu keeps the preset it names, whatever the store does meanwhile.
            connect(item, &QAction::triggered, this, [this, preset] { loadExportPreset(preset.get()); });
        }
    }
    connect(menu->addAction(QStringLiteral("Save as new preset")), &QAction::triggered, this,
        &ExportFilePanel::saveAsNewSavingPreset);
    connect(menu->addAction(QStringLiteral("Manage presets")), &QAction::triggered, this,
        &ExportFilePanel::manageExportPresets);
    return menu;
}

void ExportFilePanel::showExportPresetsMenu()
{
    QMenu* menu = makeExportPresetsMenu();
    // popup returns while the menu is still open, so the menu has to delete itself when it closes.
    menu->setAttribute(Qt::WA_DeleteOnClose);
    menu->popup(m_presetsButton->mapToGlobal(m_presetsButton->rect().bottomLeft()));
}

void ExportFilePanel::loadExportPreset(QObject* preset)
{
    auto* source = qobject_cast<ExportPreset*>(preset);
    const ExportPresetPtr current = m_presets ? m_presets->currentExportPreset() : nullptr;
    // Loading the current preset into itself is skipped. Otherwise three steps follow in order:
    // replace mode off, values copied, then a refresh that turns the mode on again if the sheet
    // still replaces originals.
    if (!source || !current || source == current.get())
        return;
    // The loaded naming and format are the user's now; the refresh below
    // remembers them when the sheet replaces originals.
    if (m_exportPresetView)
        m_exportPresetView->setReplaceOriginalFilesMode(false);
    current->copyFrom(*source);
    // The sheet's type still rules the naming and format.
    refreshGUI();
}

void ExportFilePanel::saveAsNewSavingPreset()
{
    const ExportPresetPtr current = m_presets ? m_presets->currentExportPreset() : nullptr;
    // A null store also gives a null current preset, so m_presets can be used without a test from
    // here on.
    if (!current)
        return;
    ExportPresetsController* controller = m_presets->exportPresetsController();
    // While the sheet replaces originals, the user's own naming and format are saved.
    ExportPresetPtr copy = m_exportPresetView ? m_exportPresetView->presetWithRememberedValues() : nullptr;
    // Without an editor, or when it returns no preset, a plain copy is taken. In either case the
    // new entry is separate from the current preset, which keeps its name.
    if (!copy)
        copy = current->copy();
    controller->addObject(copy);
    copy->setName(QStringLiteral("New preset"));
    // The row is looked up after adding, so the selection does not depend on where the controller
    // placed the copy.
    controller->setSelectionRows({ controller->content().indexOf(copy) });
    manageExportPresets();
}

void ExportFilePanel::manageExportPresets()
{
    if (m_presets)
        m_presets->showExportPresetsManager();
}

bool ExportFilePanel::event(QEvent* event)
{
    // Brings the controls up to date when the user returns from another window, such as the
    // presets manager. The event is passed on because QDialog still has to handle it.
    if (event->type() == QEvent::WindowActivate)
        refreshGUI();
    return QDialog::event(event);
}
