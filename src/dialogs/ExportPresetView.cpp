/*
 * Builds the editor's controls and keeps them in step with the selected presets in both
 * directions. A user's edit goes through write() to the setters of every selected preset; the
 * notify signals connected by watch() then reach presetValueChanged(), which reloads the controls
 * and recomputes what is hidden. Loading blocks the controls' signals, so it does not write back.
 * Values load from the first selected preset, while the hide flags, the dimension tooltip and the
 * values remembered for the replace mode need exactly one. The controls must exist before the
 * first selectionChanged(), since loading uses them unchecked.
 */
#include "dialogs/ExportPresetView.h"

#include "dialogs/ExportPresetSelection.h"
#include "dialogs/TokenField.h"
#include "documents/FilenameTokens.h"

#include <QCheckBox>
#include <QComboBox>
#include <QFile>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QIntValidator>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QMetaMethod>
#include <QMetaProperty>
#include <QRegularExpressionValidator>
#include <QSignalBlocker>
#include <QSlider>
#include <QSpinBox>
#include <QToolButton>
#include <QWhatsThis>

// Stands outside the anonymous namespace because Q_INIT_RESOURCE declares a function of the global
// namespace and cannot be used inside another one.
static void initDialogResources()
{
    Q_INIT_RESOURCE(resources);
}

namespace {

// These texts are at once what the pop-ups show, what the presets store and what updateGUI()
// compares with. Changing one here changes the stored values too, and presets holding the old text
// would no longer match.
const QString kOriginal = QStringLiteral("Original");
const QString kJPEG = QStringLiteral("JPEG");
const QString kTIFF = QStringLiteral("TIFF");
const QString kWidthHeight = QStringLiteral("width and/or height");
const QString kDimensions = QStringLiteral("dimensions");
const QString kMegapixels = QStringLiteral("megapixel count");
const QString kFileSize = QStringLiteral("file size");

// An absent number and NaN both give an empty field.
QString numberText(const Number& n)
{
    return n && !n->isNaN() ? n->toString() : QString();
}

// The reverse of numberText(): blank text and text that is no number both become an absent value,
// so emptying a field clears the value in the preset.
Number numberOfText(const QString& text)
{
    const QString t = text.trimmed();
    if (t.isEmpty())
        return std::nullopt;
    const Decimal d = Decimal::fromString(t);
    return d.isNaN() ? std::nullopt : Number(d);
}

// Shows the text in the field unless what it holds already reads as the same number,
// so that typing "1." is not rewritten while the value follows.
void showNumber(QLineEdit* field, const Number& n)
{
    if (numberOfText(field->text()) != n)
        field->setText(numberText(n));
}

// Each item carries its text as data as well, which is what selectValue() searches and what the
// handlers read back.
void fillPopUp(QComboBox* box, const QStringList& values)
{
    box->clear();
    for (const QString& v : values)
        box->addItem(v, v);
}

// An absent value, or one the list does not hold, ends at index -1: the box then shows no choice
// instead of a wrong one.
void selectValue(QComboBox* box, const std::optional<QString>& value)
{
    box->setCurrentIndex(value ? box->findData(*value) : -1);
}

QToolButton* helpButton(QWidget* parent)
{
    auto* b = new QToolButton(parent);
    b->setText(QStringLiteral("?"));
    b->setAutoRaise(false);
    return b;
}

// Returns an empty text if the resource cannot be opened. The resources have to be registered
// before the file is looked up.
QString resizingTypesHelp()
{
    initDialogResources();
    QFile file(QStringLiteral(":/help/Help-ResizingTypes.html"));
    if (!file.open(QIODevice::ReadOnly))
        return {};
    return QString::fromUtf8(file.readAll());
}

} // namespace

ExportPresetView::ExportPresetView(ExportPresetSelection* controller, QWidget* parent)
    : QWidget(parent)
    , m_controller(controller)
{
    // Controls first: selectionChanged() loads values into them, and the signal connected below
    // may do so at any time afterwards.
    buildControls();
    if (m_controller)
        connect(m_controller, &ExportPresetSelection::selectionChanged, this,
            &ExportPresetView::selectionChanged);
    // Called directly once, since a selection that exists already announces nothing. Without a
    // selected preset the controls keep their initial state, with no hide flag applied.
    selectionChanged();
}

// Lays the controls out in four columns: label, control, label, control. The last widget of each
// row advances the row counter. Handlers use signals that only the user triggers (activated,
// clicked, textEdited) where the control offers one, so that setting a value from code does not
// write it to the presets.
void ExportPresetView::buildControls()
{
    auto* grid = new QGridLayout(this);
    grid->setContentsMargins(0, 0, 0, 0);
    int row = 0;

    grid->addWidget(new QLabel(QStringLiteral("File name:"), this), row, 0, Qt::AlignRight);
    auto* nameRow = new QHBoxLayout;
    m_filenameTokenField = new TokenField(this);
    // The provider looks at the token menu on each call. The menu is built a few lines further
    // down, and until then isMenuToken() answers false.
    m_filenameTokenField->setStyleProvider([this](const QString& token) {
        return isMenuToken(token) ? TokenField::TokenStyle::Rounded : TokenField::TokenStyle::PlainText;
    });
    m_insertFilenameTokenPopup = new QToolButton(this);
    m_insertFilenameTokenPopup->setText(QStringLiteral("Insert"));
    m_insertFilenameTokenPopup->setPopupMode(QToolButton::InstantPopup);
    // The field keeps the focus while the menu is open, so it stays "being edited".
    m_insertFilenameTokenPopup->setFocusPolicy(Qt::NoFocus);
    // Needs the button created above, as the finished menu is attached to it.
    buildTokenMenu();
    nameRow->addWidget(m_filenameTokenField, 1);
    nameRow->addWidget(m_insertFilenameTokenPopup);
    grid->addLayout(nameRow, row++, 1, 1, 3);
    connect(m_filenameTokenField, &TokenField::tokensEdited, this,
        [this](const QStringList& tokens) { write([&](ExportPreset& p) { p.setFilenameTokens(tokens); }); });

    // Both boxes offer the same choices, and the chosen text itself is what is written to the
    // preset.
    const QStringList cases = { "do not change", "lower case", "upper case" };
    grid->addWidget(new QLabel(QStringLiteral("Base name:"), this), row, 0, Qt::AlignRight);
    m_baseNameCase = new QComboBox(this);
    fillPopUp(m_baseNameCase, cases);
    grid->addWidget(m_baseNameCase, row, 1);
    grid->addWidget(new QLabel(QStringLiteral("Extension:"), this), row, 2, Qt::AlignRight);
    m_extensionCase = new QComboBox(this);
    fillPopUp(m_extensionCase, cases);
    grid->addWidget(m_extensionCase, row++, 3);
    connect(m_baseNameCase, &QComboBox::activated, this, [this](int i) {
        const QString v = m_baseNameCase->itemData(i).toString();
        write([&](ExportPreset& p) { p.setFileBaseNameCase(v); });
    });
    connect(m_extensionCase, &QComboBox::activated, this, [this](int i) {
        const QString v = m_extensionCase->itemData(i).toString();
        write([&](ExportPreset& p) { p.setFileExtensionCase(v); });
    });

    grid->addWidget(new QLabel(QStringLiteral("Format:"), this), row, 0, Qt::AlignRight);
    m_imageFormat = new QComboBox(this);
    fillPopUp(m_imageFormat, ExportPreset::supportedFileFormats());
    grid->addWidget(m_imageFormat, row, 1);
    m_alternativeFormatLabel = new QLabel(QStringLiteral("Other formats as:"), this);
    grid->addWidget(m_alternativeFormatLabel, row, 2, Qt::AlignRight);
    m_alternativeFormat = new QComboBox(this);
    // This list leaves out "Original": it names the format used for files when the main format is
    // "Original", so it has to be a concrete one.
    fillPopUp(m_alternativeFormat, ExportPreset::supportedFileFormatsWithoutOriginal());
    grid->addWidget(m_alternativeFormat, row++, 3);
    connect(m_imageFormat, &QComboBox::activated, this, [this](int i) {
        const QString v = m_imageFormat->itemData(i).toString();
        write([&](ExportPreset& p) { p.setImageFormat(v); });
    });
    connect(m_alternativeFormat, &QComboBox::activated, this, [this](int i) {
        const QString v = m_alternativeFormat->itemData(i).toString();
        write([&](ExportPreset& p) { p.setAlternativeImageFormat(v); });
    });

    m_jpegQualityLabel = new QLabel(QStringLiteral("Quality:"), this);
    grid->addWidget(m_jpegQualityLabel, row, 0, Qt::AlignRight);
    m_jpegQualitySlider = new QSlider(Qt::Horizontal, this);
    m_jpegQualitySlider->setRange(kMinimumJpegQuality, kMaximumJpegQuality);
    m_jpegQualitySpin = new QSpinBox(this);
    m_jpegQualitySpin->setRange(kMinimumJpegQuality, kMaximumJpegQuality);
    grid->addWidget(m_jpegQualitySlider, row, 1, 1, 2);
    grid->addWidget(m_jpegQualitySpin, row++, 3, Qt::AlignLeft);
    // Slider and spin box show one value. Whichever is moved, both are set to it with their
    // signals blocked, then the presets are written once. Dragging the slider to 80 sets the spin
    // box to 80; without the blockers, the spin box would announce its change and run this handler
    // a second time.
    const auto writeQuality = [this](int v) {
        {
            const QSignalBlocker a(m_jpegQualitySlider);
            const QSignalBlocker b(m_jpegQualitySpin);
            m_jpegQualitySlider->setValue(v);
            m_jpegQualitySpin->setValue(v);
        }
        // Outside the block above, so the blockers are already gone. The presets' notifications
        // lead back into loadControls(), which sets up its own.
        write([&](ExportPreset& p) { p.setJpegQuality(Decimal(v)); });
    };
    // valueChanged also fires when code sets the value, unlike the signals used for the other
    // controls. That is why both this handler and loadControls() have to block it.
    connect(m_jpegQualitySlider, &QSlider::valueChanged, this, writeQuality);
    connect(m_jpegQualitySpin, &QSpinBox::valueChanged, this, writeQuality);

    m_tiffCompression = new QCheckBox(QStringLiteral("LZW compression"), this);
    grid->addWidget(m_tiffCompression, row++, 1, 1, 3);
    connect(m_tiffCompression, &QCheckBox::clicked, this,
        [this](bool on) { write([&](ExportPreset& p) { p.setTiffCompressionLZW(on); }); });

    m_constrainImageSize = new QCheckBox(QStringLiteral("Limit size:"), this);
    grid->addWidget(m_constrainImageSize, row, 0);
    auto* typeRow = new QHBoxLayout;
    m_constrainType = new QComboBox(this);
    // "long edge" and "short edge" are spelled out again in dimensionsToolTip(); the texts must
    // stay identical there, or these types lose their help.
    fillPopUp(m_constrainType,
        { kWidthHeight, kDimensions, QStringLiteral("long edge"), QStringLiteral("short edge"), kMegapixels,
            kFileSize });
    m_helpButtonResizeTypes = helpButton(this);
    // Read once, when the editor is built. The text does not depend on the chosen type.
    m_helpButtonResizeTypes->setWhatsThis(resizingTypesHelp());
    typeRow->addWidget(m_constrainType, 1);
    typeRow->addWidget(m_helpButtonResizeTypes);
    grid->addLayout(typeRow, row++, 1, 1, 3);
    connect(m_constrainImageSize, &QCheckBox::clicked, this,
        [this](bool on) { write([&](ExportPreset& p) { p.setConstrainImageSize(on); }); });
    connect(m_constrainType, &QComboBox::activated, this, [this](int i) {
        const QString v = m_constrainType->itemData(i).toString();
        write([&](ExportPreset& p) { p.setConstrainType(v); });
    });
    connect(m_helpButtonResizeTypes, &QToolButton::clicked, this, [this] {
        QWhatsThis::showText(
            m_helpButtonResizeTypes->mapToGlobal(m_helpButtonResizeTypes->rect().bottomLeft()),
            m_helpButtonResizeTypes->whatsThis(), m_helpButtonResizeTypes);
    });

    // One parent for everything that describes the size limit, so a single setHidden() removes the
    // whole row when the limit is off.
    m_sizeGroup = new QWidget(this);
    auto* sizeRow = new QHBoxLayout(m_sizeGroup);
    sizeRow->setContentsMargins(0, 0, 0, 0);
    // Up to nine digits, then optionally a point and up to six more: "1920.5" is accepted, "-1" is
    // not. Empty text is valid as well, which lets the user clear a dimension. Both fields share
    // this validator, so the editor owns it and not one of the fields.
    const auto* numbers
        = new QRegularExpressionValidator(QRegularExpression(QStringLiteral("\\d{0,9}(\\.\\d{0,6})?")), this);
    m_dimension1Label = new QLabel(QStringLiteral("width:"), m_sizeGroup);
    m_dimension1TextField = new QLineEdit(m_sizeGroup);
    m_dimension2LabelWidget = new QLabel(m_sizeGroup);
    m_dimension2TextField = new QLineEdit(m_sizeGroup);
    for (QLineEdit* field : { m_dimension1TextField, m_dimension2TextField }) {
        field->setValidator(numbers);
        field->setMaximumWidth(90);
    }
    // Left empty here: the units depend on the preset and are filled in by loadControls().
    m_dimensionUnit = new QComboBox(m_sizeGroup);
    m_megapixelsUnitLabel = new QLabel(QStringLiteral("megapixels"), m_sizeGroup);
    m_swapDimensions = new QToolButton(m_sizeGroup);
    m_swapDimensions->setText(QStringLiteral("\u21c4"));
    m_swapDimensions->setToolTip(QStringLiteral("Swap width and height"));
    m_clearDimensions = new QToolButton(m_sizeGroup);
    m_clearDimensions->setText(QStringLiteral("\u2715"));
    m_clearDimensions->setToolTip(QStringLiteral("Clear the dimensions"));
    m_helpButtonDimensions = helpButton(m_sizeGroup);
    for (QWidget* w : std::initializer_list<QWidget*> { m_dimension1Label, m_dimension1TextField,
             m_dimension2LabelWidget, m_dimension2TextField, m_dimensionUnit, m_megapixelsUnitLabel,
             m_swapDimensions, m_clearDimensions, m_helpButtonDimensions })
        sizeRow->addWidget(w);
    // Takes up the space of hidden neighbours, so that the remaining controls stay together at the
    // left.
    sizeRow->addStretch(1);
    grid->addWidget(m_sizeGroup, row++, 1, 1, 3);
    connect(m_dimension1TextField, &QLineEdit::textEdited, this, [this](const QString& text) {
        // Parsed once, before the presets are visited, so that each of them gets the same value.
        // An emptied field gives an absent value and removes the limit.
        const Number v = numberOfText(text);
        write([&](ExportPreset& p) { p.setDimension1(v); });
    });
    connect(m_dimension2TextField, &QLineEdit::textEdited, this, [this](const QString& text) {
        const Number v = numberOfText(text);
        write([&](ExportPreset& p) { p.setDimension2(v); });
    });
    connect(m_dimensionUnit, &QComboBox::activated, this, [this](int i) {
        const QString v = m_dimensionUnit->itemData(i).toString();
        write([&](ExportPreset& p) { p.setDimensionUnit(v); });
    });
    connect(m_swapDimensions, &QToolButton::clicked, this, &ExportPresetView::swapDimensions);
    connect(m_clearDimensions, &QToolButton::clicked, this, &ExportPresetView::clearDimensions);
    // Shows the button's tooltip as it is at the time of the click. updateGUI() replaces that
    // tooltip with the constraint type, so the help follows the type without being stored twice.
    connect(m_helpButtonDimensions, &QToolButton::clicked, this, [this] {
        QWhatsThis::showText(m_helpButtonDimensions->mapToGlobal(m_helpButtonDimensions->rect().bottomLeft()),
            m_helpButtonDimensions->toolTip(), m_helpButtonDimensions);
    });

    // A row of its own, apart from the size group, because it is also hidden while the size limit
    // is shown, for example when the unit is pixels.
    m_resolutionRow = new QWidget(this);
    auto* resolutionRow = new QHBoxLayout(m_resolutionRow);
    resolutionRow->setContentsMargins(0, 0, 0, 0);
    resolutionRow->addWidget(new QLabel(QStringLiteral("Resolution:"), m_resolutionRow));
    m_resolution = new QLineEdit(m_resolutionRow);
    // The validator still lets unfinished input such as "0" through to textEdited, hence the range
    // check in the handler below.
    m_resolution->setValidator(new QIntValidator(kMinimumResolution, kMaximumResolution, m_resolution));
    m_resolution->setMaximumWidth(90);
    m_resolutionUnit = new QComboBox(m_resolutionRow);
    fillPopUp(m_resolutionUnit, { "pixels per inch", "pixels per cm" });
    m_helpButtonResolution = helpButton(m_resolutionRow);
    m_helpButtonResolution->setToolTip(
        QStringLiteral("The resolution turns the sizes given in inches or centimetres into pixels, and is "
                       "stored in the exported files for printing."));
    resolutionRow->addWidget(m_resolution);
    resolutionRow->addWidget(m_resolutionUnit);
    resolutionRow->addWidget(m_helpButtonResolution);
    resolutionRow->addStretch(1);
    grid->addWidget(m_resolutionRow, row++, 1, 1, 3);
    connect(m_resolution, &QLineEdit::textEdited, this, [this](const QString& text) {
        // An emptied field gives an absent value, which passes the range check and clears the
        // resolution. A number outside the range leaves the presets as they are.
        Number v = numberOfText(text);
        if (v && (v->toDouble() < kMinimumResolution || v->toDouble() > kMaximumResolution))
            return; // the validator's intermediate states ("0") are no resolution
        write([&](ExportPreset& p) { p.setImageResolution(v); });
    });
    connect(m_resolutionUnit, &QComboBox::activated, this, [this](int i) {
        const QString v = m_resolutionUnit->itemData(i).toString();
        write([&](ExportPreset& p) { p.setImageResolutionUnit(v); });
    });
    connect(m_helpButtonResolution, &QToolButton::clicked, this, [this] {
        QWhatsThis::showText(m_helpButtonResolution->mapToGlobal(m_helpButtonResolution->rect().bottomLeft()),
            m_helpButtonResolution->toolTip(), m_helpButtonResolution);
    });
    grid->setColumnStretch(1, 1);
    grid->setColumnStretch(3, 1);
}

// One submenu per token group. The text of an item is the token itself, and isMenuToken() relies
// on that when it compares texts.
void ExportPresetView::buildTokenMenu()
{
    m_tokenMenu = new QMenu(this);
    for (const FilenameTokens::Group& group : FilenameTokens::groups()) {
        QMenu* sub = m_tokenMenu->addMenu(group.title);
        for (const QString& token : group.tokens) {
            QAction* action = sub->addAction(token);
            // The token is captured by value, since the loop variable is gone by the time the item
            // is chosen.
            connect(action, &QAction::triggered, this, [this, token] { insertToken(token); });
        }
    }
    m_insertFilenameTokenPopup->setMenu(m_tokenMenu);
}

// Searches the menu itself instead of a separate token list, so what can be inserted and what is
// drawn as a chip cannot drift apart. The comparison is exact, including case.
bool ExportPresetView::isMenuToken(const QString& text) const
{
    // Items with a submenu are group titles, not tokens.
    std::function<bool(const QMenu*)> contains = [&](const QMenu* menu) {
        for (const QAction* action : menu->actions()) {
            if (action->menu()) {
                if (contains(action->menu()))
                    return true;
            } else if (!action->isSeparator() && action->text() == text) {
                return true;
            }
        }
        return false;
    };
    // The lambda calls itself through the std::function that it captures by reference, which works
    // because it is used only before this method returns.
    return m_tokenMenu && contains(m_tokenMenu);
}

// The caller keeps its old tooltip when this returns nothing, as it does for an empty or unknown
// type.
std::optional<QString> ExportPresetView::dimensionsToolTip(const QString& type)
{
    if (type == kWidthHeight)
        return QStringLiteral("Define the maximum allowed width and/or height of the output images. Either "
                              "both or only one dimension can be defined.");
    if (type == kDimensions)
        return QStringLiteral(
            "Define the maximum allowed dimensions of the output images. Both dimensions must be "
            "defined.\nIt is not specified which dimension is width and which is height. The application "
            "will assign them individually for every image, based on its original orientation. For "
            "horizontal images, the longer dimension will be assigned to width, and for vertical images, it "
            "will be assigned to height.");
    if (type == QLatin1String("long edge"))
        return QStringLiteral("Define the maximum long edge of the output images.");
    if (type == QLatin1String("short edge"))
        return QStringLiteral("Define the maximum short edge of the output images.");
    if (type == kMegapixels)
        return QStringLiteral("Define the maximum output image resolution (megapixel count).");
    if (type == kFileSize)
        return QStringLiteral(
            "Define the maximum output file size of at least 500 bytes. The application will try to achieve "
            "a size close to the specified. However, it is only guaranteed that the achieved size is not "
            "greater than required, it can be smaller. Moreover, in some cases saving may fail, especially "
            "likely if the required size is unreasonably small. Note that saving in this mode may take "
            "significantly more time than other modes!\n\nAvailable units:\n1 megabyte = 1000000 byte\n1 "
            "mebibyte = 1048576 byte\n1 kilobyte = 1000 byte\n1 kibibyte = 1024 byte\n\nPlease use "
            "reasonable sizes. If you try to achieve an extremely small size, it may fail.");
    return std::nullopt;
}

// Null for no preset and for several. Used where an answer makes sense only for one preset: the
// hide flags and the values remembered for the replace mode.
ExportPresetPtr ExportPresetView::singlePreset() const
{
    const QList<ExportPresetPtr> presets
        = m_controller ? m_controller->selectedPresets() : QList<ExportPresetPtr>();
    return presets.size() == 1 ? presets.first() : nullptr;
}

// Unlike singlePreset(), also gives a preset when several are selected. Null only for an empty
// selection or an empty first entry.
ExportPresetPtr ExportPresetView::firstPreset() const
{
    const QList<ExportPresetPtr> presets
        = m_controller ? m_controller->selectedPresets() : QList<ExportPresetPtr>();
    return presets.isEmpty() ? nullptr : presets.first();
}

// Follows the new presets and then loads once by hand, because a change of selection makes no
// preset send a notification.
void ExportPresetView::selectionChanged()
{
    watch(m_controller ? m_controller->selectedPresets() : QList<ExportPresetPtr>());
    presetValueChanged();
}

// Replaces the followed presets: drops the connections to the old ones, then connects each notify
// signal of the new ones to presetValueChanged(). Going through the meta-object means that a new
// property with a notify signal is followed without a change here.
void ExportPresetView::watch(const QList<ExportPresetPtr>& presets)
{
    // Weak pointers, as a preset may be destroyed while it is followed. Qt has already removed its
    // connections then, and the entry is skipped.
    for (const QPointer<ExportPreset>& p : std::as_const(m_watched))
        if (p)
            disconnect(p, nullptr, this, nullptr);
    m_watched.clear();
    // Looked up by its signature as text, so renaming the slot or changing its parameters has to
    // be repeated here; the compiler will not notice.
    const QMetaMethod slot = metaObject()->method(metaObject()->indexOfSlot("presetValueChanged()"));
    for (const ExportPresetPtr& preset : presets) {
        if (!preset)
            continue;
        const QMetaObject* meta = preset->metaObject();
        // Starts at the properties the preset's own class declares, so inherited ones such as
        // objectName are not followed. The unique connection covers properties that share one
        // notify signal: with a plain connection, two such properties would reload the editor
        // twice for each change.
        for (int i = meta->propertyOffset(); i < meta->propertyCount(); ++i)
            if (meta->property(i).hasNotifySignal())
                connect(preset.get(), meta->property(i).notifySignal(), this, slot, Qt::UniqueConnection);
        m_watched << QPointer<ExportPreset>(preset.get());
    }
}

// Load first, then hide or show. Both read the presets again, so it does not matter which property
// changed or in which preset.
void ExportPresetView::presetValueChanged()
{
    loadControls();
    updateGUI();
}

// The one way by which the controls' handlers change presets. A setter's notification can run
// presetValueChanged() in the middle of the change, so a change that sets two values must read all
// it needs beforehand, as swapDimensions() does.
void ExportPresetView::write(const std::function<void(ExportPreset&)>& change)
{
    if (!m_controller)
        return;
    for (const ExportPresetPtr& preset : m_controller->selectedPresets())
        if (preset)
            change(*preset);
}

void ExportPresetView::loadControls()
{
    // With several presets selected, the controls show the values of the first one, while an edit
    // goes to all of them.
    const ExportPresetPtr p = firstPreset();
    if (!p)
        return;
    const QList<QObject*> controls = { m_filenameTokenField, m_baseNameCase, m_extensionCase, m_imageFormat,
        m_alternativeFormat, m_jpegQualitySlider, m_jpegQualitySpin, m_tiffCompression, m_constrainImageSize,
        m_constrainType, m_dimension1TextField, m_dimension2TextField, m_dimensionUnit, m_resolution,
        m_resolutionUnit };
    // Held until the method returns, so nothing set below reaches a handler and is written to the
    // presets. The blockers sit behind shared pointers because a QSignalBlocker cannot be copied
    // into a list.
    QList<std::shared_ptr<QSignalBlocker>> blockers;
    for (QObject* c : controls)
        blockers << std::make_shared<QSignalBlocker>(c);

    // A field being typed in keeps what the user is typing.
    if (m_filenameTokenField->tokens() != p->filenameTokens())
        m_filenameTokenField->setTokens(p->filenameTokens());
    selectValue(m_baseNameCase, p->fileBaseNameCase());
    selectValue(m_extensionCase, p->fileExtensionCase());
    selectValue(m_imageFormat, p->imageFormat());
    selectValue(m_alternativeFormat, p->alternativeImageFormat());
    // An absent quality shows as 100, and values outside the range are brought to its nearest end:
    // 0 shows as 1, and 150 as 100. This affects only the display, since with signals blocked the
    // preset keeps its value.
    const int quality = std::clamp(p->jpegQuality() ? int(p->jpegQuality()->toInt32()) : kMaximumJpegQuality,
        kMinimumJpegQuality, kMaximumJpegQuality);
    m_jpegQualitySlider->setValue(quality);
    m_jpegQualitySpin->setValue(quality);
    m_tiffCompression->setChecked(p->tiffCompressionLZW());
    m_constrainImageSize->setChecked(p->constrainImageSize());
    selectValue(m_constrainType, p->constrainType());
    showNumber(m_dimension1TextField, p->dimension1());
    showNumber(m_dimension2TextField, p->dimension2());
    // The list is rebuilt only when it differs from the items shown, which avoids clearing the box
    // on every change of any property. Rebuilding loses the current item, so the unit has to be
    // selected afterwards.
    const QStringList units = p->supportedDimensionUnits();
    QStringList shown;
    for (int i = 0; i < m_dimensionUnit->count(); ++i)
        shown << m_dimensionUnit->itemData(i).toString();
    if (shown != units)
        fillPopUp(m_dimensionUnit, units);
    selectValue(m_dimensionUnit, p->dimensionUnit());
    showNumber(m_resolution, p->imageResolution());
    selectValue(m_resolutionUnit, p->imageResolutionUnit());
}

// Works out all flags from the preset, applies them to the widgets and only then announces them,
// so a listener finds flags and widgets in agreement. With no or several presets it returns early:
// flags and tooltip stay, and guiUpdated is not sent.
void ExportPresetView::updateGUI()
{
    const ExportPresetPtr p = singlePreset();
    if (!p)
        return;
    const auto format = p->imageFormat();
    const auto alternative = p->alternativeImageFormat();
    // The alternative format counts only while the format is "Original". "Original" with JPEG as
    // alternative shows the alternative and the quality; TIFF with JPEG as alternative shows only
    // the compression. An absent format hides all three.
    m_hideAlternativeFormat = format != kOriginal;
    m_hideJPEGQuality = !(format == kJPEG || (format == kOriginal && alternative == kJPEG));
    m_hideTiffCompression = !(format == kTIFF || (format == kOriginal && alternative == kTIFF));
    m_hideResizingOptions = !p->constrainImageSize();
    const QString type = p->constrainType().value_or(QString());
    // Only two types take two numbers. The others keep their single number in dimension 2, whose
    // field has no hide flag of its own and is shown for each type.
    m_hideDimension1Field = type != kWidthHeight && type != kDimensions;
    m_hideDimension1Label = type != kWidthHeight;
    // Text between or before the fields: "width: _ height: _" for one type, "_ x _" for the other.
    // An empty text makes applyFlags() hide the label.
    m_dimension2Label = type == kWidthHeight ? QStringLiteral("height:")
        : type == kDimensions                ? QStringLiteral("x")
                                             : QString();
    // Clearing is offered for both types with two fields, swapping only for width and height. With
    // "dimensions" the order of the two numbers has no meaning, as each image's orientation
    // decides which is the width.
    m_hideClearDimensionsButton = m_hideResizingOptions || m_hideDimension1Field;
    m_hideSwapDimensionsButton = m_hideClearDimensionsButton || type != kWidthHeight;
    // A megapixel count has one fixed unit, so a plain label takes the place of the unit pop-up.
    // Exactly one of the two is shown.
    m_hideDimensionUnitPopUp = type == kMegapixels;
    m_hideMegapixelsUnitLabel = !m_hideDimensionUnitPopUp;
    // The resolution matters only when a length has to be turned into pixels. A megapixel count
    // and a file size hide it whatever unit the preset still holds, as does a length given in
    // pixels.
    if (type == kMegapixels || type == kFileSize)
        m_hideResolutionField = true;
    else
        m_hideResolutionField = p->dimensionUnit() == QStringLiteral("pixels");
    if (const std::optional<QString> tip = dimensionsToolTip(type))
        m_helpButtonDimensions->setToolTip(*tip);
    applyFlags();
    emit guiUpdated();
}

// Carries the flags over to the widgets and decides nothing about the preset itself, so a new flag
// has to be computed in updateGUI() and applied here.
void ExportPresetView::applyFlags()
{
    m_alternativeFormatLabel->setHidden(m_hideAlternativeFormat);
    m_alternativeFormat->setHidden(m_hideAlternativeFormat);
    m_jpegQualityLabel->setHidden(m_hideJPEGQuality);
    m_jpegQualitySlider->setHidden(m_hideJPEGQuality);
    m_jpegQualitySpin->setHidden(m_hideJPEGQuality);
    m_tiffCompression->setHidden(m_hideTiffCompression);
    m_sizeGroup->setHidden(m_hideResizingOptions);
    m_dimension1TextField->setHidden(m_hideDimension1Field);
    m_dimension1Label->setHidden(m_hideDimension1Label);
    m_dimension2LabelWidget->setText(m_dimension2Label);
    m_dimension2LabelWidget->setHidden(m_dimension2Label.isEmpty());
    m_swapDimensions->setHidden(m_hideSwapDimensionsButton);
    m_clearDimensions->setHidden(m_hideClearDimensionsButton);
    m_dimensionUnit->setHidden(m_hideDimensionUnitPopUp);
    m_megapixelsUnitLabel->setHidden(m_hideMegapixelsUnitLabel);
    // The flag tells only whether the type and unit need a resolution. That the limit is switched
    // on at all is added here.
    m_resolutionRow->setHidden(m_hideResizingOptions || m_hideResolutionField);
}

// Turning the mode on remembers the single preset's tokens and format and then overwrites them;
// that order matters, or the rule's own values would be remembered. Setting it to true again
// applies the rule once more and leaves the remembered values alone. Turning it off puts back just
// these two values, so other edits made during the mode stay.
void ExportPresetView::setReplaceOriginalFilesMode(bool on)
{
    const bool was = m_replaceOriginalFilesMode;
    m_replaceOriginalFilesMode = on;
    const ExportPresetPtr p = singlePreset();
    if (on) {
        // Only the first YES remembers: later ones would remember the rule's own values.
        if (!was && p)
            m_remembered = Remembered { p->filenameTokens(), p->imageFormat() };
        applyReplaceRule();
        return;
    }
    if (was && m_remembered && p) {
        p->setFilenameTokens(m_remembered->filenameTokens);
        p->setImageFormat(m_remembered->imageFormat);
    }
    // Dropped so that values from this round cannot be given to a preset when the mode is next
    // turned on and off.
    m_remembered.reset();
}

void ExportPresetView::applyReplaceRule()
{
    write([](ExportPreset& p) {
        p.setFilenameTokens({ QStringLiteral("filename") });
        p.setImageFormat(kOriginal);
    });
}

// Everything but the tokens and the format comes from the preset as it is now, including edits
// made during the mode. The selected preset itself is not changed. Also null when nothing was
// remembered or the selection is not exactly one preset.
ExportPresetPtr ExportPresetView::presetWithRememberedValues() const
{
    const ExportPresetPtr p = singlePreset();
    if (!m_replaceOriginalFilesMode || !m_remembered || !p)
        return nullptr;
    ExportPresetPtr copy = p->copy();
    copy->setFilenameTokens(m_remembered->filenameTokens);
    copy->setImageFormat(m_remembered->imageFormat);
    return copy;
}

// Depends on the field keeping its focus while the menu is open; otherwise each choice from the
// menu would take the second path and append the token at the end.
void ExportPresetView::insertToken(const QString& token)
{
    if (m_filenameTokenField->isBeingEdited()) {
        m_filenameTokenField->insertToken(token);
        return;
    }
    const ExportPresetPtr p = firstPreset();
    if (!p)
        return;
    // Each preset extends its own list and does not receive the first one's: with "x" inserted,
    // presets holding ["a"] and ["b", "c"] become ["a", "x"] and ["b", "c", "x"].
    write([&](ExportPreset& preset) {
        QStringList tokens = preset.filenameTokens();
        tokens << token;
        preset.setFilenameTokens(tokens);
    });
}

// Both values are read before either is set; otherwise the second setter would get the value just
// written. 800 and 600 become 600 and 800, and 800 with an empty height becomes an empty width
// with height 800.
void ExportPresetView::swapDimensions()
{
    write([](ExportPreset& p) {
        const Number d1 = p.dimension1();
        const Number d2 = p.dimension2();
        p.setDimension1(d2);
        p.setDimension2(d1);
    });
}

void ExportPresetView::clearDimensions()
{
    write([](ExportPreset& p) {
        p.setDimension1(std::nullopt);
        p.setDimension2(std::nullopt);
    });
    // Uses the flag from the last updateGUI(). The focus must go to a visible field, and for types
    // with a single number that is the second one.
    if (m_hideDimension1Field)
        m_dimension2TextField->setFocus(Qt::OtherFocusReason);
    else
        m_dimension1TextField->setFocus(Qt::OtherFocusReason);
}
