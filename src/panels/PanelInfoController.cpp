/*
 * Shows and edits the metadata of the selected photos on four tabs. Each field pairs a control
 * with a SelectionProxy for one metadata property: a change of the proxy's value runs showField,
 * and a finished edit runs writeField, which writes through the proxy and lets the changed photos
 * announce it. Observation is set up when the panel appears, followed by a full refresh. The
 * chosen tab and the switch for EXIF editing live in the user defaults. The clear commands bypass
 * the proxies and work on the metadata of the photos in the batch selection.
 */
#include "panels/PanelInfoController.h"

#include "app/AppController.h"
#include "documents/ImageMetadata.h"
#include "panels/PlaceholderSidePanel.h"
#include "panels/SelectionProxy.h"
#include "platform/appkit/UrlOpener.h"
#include "platform/defaults/UserDefaults.h"

#include <QCheckBox>
#include <QComboBox>
#include <QDateTimeEdit>
#include <QFormLayout>
#include <QLabel>
#include <QLineEdit>
#include <QLocale>
#include <QMenu>
#include <QProcess>
#include <QPushButton>
#include <QRegularExpression>
#include <QScrollArea>
#include <QTabWidget>
#include <QVBoxLayout>

namespace {

// Holds the object name of the page, not its index or title, so the choice survives a reordering
// of the tabs and a change of language.
const QString kTabKey = QStringLiteral("lastMetadataPanelTabID");
const QString kEditingKey = QStringLiteral("enableExifDataEditing");
const QString kMapAddressKey = QStringLiteral("mapServiceAddress");

std::function<bool()>& geoHandlerCheck()
{
    // An empty function means that the desktop is asked. The reference returned lets the setter
    // for tests replace it.
    static std::function<bool()> check;
    return check;
}

// Whether the desktop names a program for geo: addresses.
bool desktopHandlesGeo()
{
    // Looked up before the cached answer below, so a test can change its check between calls.
    if (geoHandlerCheck())
        return geoHandlerCheck()();
    // Runs once per process, as the initializer of a static. The first call may block for about
    // two seconds, and a timeout or a program that cannot start is remembered as "no handler"
    // until the process ends.
    static const bool handles = [] {
        QProcess query;
        query.start(QStringLiteral("xdg-mime"),
            { QStringLiteral("query"), QStringLiteral("default"), QStringLiteral("x-scheme-handler/geo") });
        if (!query.waitForFinished(2000)) {
            query.kill();
            query.waitForFinished(500);
            return false;
        }
        // Success alone is not enough: the query names the handler on standard output, so blank
        // output counts as none.
        return query.exitCode() == 0 && !query.readAllStandardOutput().trimmed().isEmpty();
    }();
    return handles;
}

QString coordinate(double value)
{
    // The C locale guarantees a point as decimal sign; a comma would clash with the one between
    // latitude and longitude. Trailing zeros go, and the point with them if nothing follows it:
    // 48.500000 becomes 48.5 and 10.000000 becomes 10, as the pattern only matches at the end.
    return QLocale::c().toString(value, 'f', 6).remove(QRegularExpression(QStringLiteral("\\.?0+$")));
}

// One row of a pop-up: the number kept in the metadata and the untranslated title for it.
struct PopUpItem {
    int value;
    const char* title;
};

// A number without a row, such as 31, leaves the pop-up with no item selected, because showField
// then finds no index for it.
const PopUpItem kFlashItems[] = {
    { 0, "No flash" },
    { 1, "Flash fired" },
    { 5, "Fired, return not detected" },
    { 7, "Fired, return detected" },
    { 9, "On, fired" },
    { 16, "Off, did not fire" },
    { 24, "Auto, did not fire" },
    { 25, "Auto, fired" },
    { 32, "No flash function" },
};

const PopUpItem kExposureProgramItems[] = {
    { 0, "Not defined" },
    { 1, "Manual" },
    { 2, "Normal program" },
    { 3, "Aperture priority" },
    { 4, "Shutter priority" },
    { 5, "Creative program" },
    { 6, "Action program" },
    { 7, "Portrait mode" },
    { 8, "Landscape mode" },
};

const PopUpItem kMeteringModeItems[] = {
    { 0, "Unknown" },
    { 1, "Average" },
    { 2, "Center-weighted average" },
    { 3, "Spot" },
    { 4, "Multi-spot" },
    { 5, "Pattern" },
    { 6, "Partial" },
    { 255, "Other" },
};

// The array reference lets the compiler deduce the table's length. The number becomes the item's
// data, which showField searches for and the activated handler writes back, so the order of the
// rows is free.
template <size_t N> QComboBox* popUp(const PopUpItem (&items)[N])
{
    auto* combo = new QComboBox;
    for (const PopUpItem& item : items)
        combo->addItem(QObject::tr(item.title), qint64(item.value));
    return combo;
}

// Marks "no date" in the date editors. It is set as their minimum because Qt shows the special
// value text only while an editor stands at its minimum. An edit that ends on this date is never
// written.
const QDateTime& noDate()
{
    static const QDateTime date(QDate(1752, 9, 14), QTime(0, 0));
    return date;
}

} // namespace

void PanelInfoController::setGeoHandlerCheckForTesting(std::function<bool()> check)
{
    // Passing an empty function brings back the query of the desktop.
    geoHandlerCheck() = std::move(check);
}

PanelInfoController::PanelInfoController(QObject* parent)
    : SidePanelBase(parent)
{
    m_secondsFormatter = new SecondsNumberFormatter(this);
    m_mmFormatter = new MmNumberFormatter(this);

    auto* view = new QWidget;
    view->setObjectName(QStringLiteral("panelInfo"));
    view->resize(PlaceholderSidePanel::kPanelWidth, 600);
    auto* layout = new QVBoxLayout(view);
    layout->setContentsMargins(6, 6, 6, 6);
    m_tabView = new QTabWidget(view);
    m_tabView->setObjectName(QStringLiteral("metadataTabs"));
    m_tabView->setDocumentMode(true);
    layout->addWidget(m_tabView, 1);

    auto line = [] { return new QLineEdit; };
    // The cast relies on buildPage giving each page a QFormLayout.
    auto form = [](QWidget* page) { return static_cast<QFormLayout*>(page->layout()); };

    QWidget* general = buildPage(QStringLiteral("General"), tr("General"));
    const std::pair<const char*, const char*> generalRows[] = {
        { "Camera Make:", "tiffCameraMake" },
        { "Camera Model:", "tiffCameraModel" },
        { "Resolution X:", "dpiWidth" },
        { "Resolution Y:", "dpiHeight" },
        { "Bit Depth:", "bitDepth" },
        { "Color Model:", "colorModel" },
        { "Color Profile:", "iccProfileName" },
        { "Description:", "tiffDescription" },
        { "Copyright:", "tiffCopyright" },
    };
    for (const auto& [title, property] : generalRows) {
        QLineEdit* edit = line();
        form(general)->addRow(tr(title), edit);
        addField(edit, property, nullptr);
        // These rows only display: they are made read-only here and are not in m_exifControls, so
        // the editing switch does not reach them.
        refreshControl(edit, false);
    }

    QWidget* exif = buildPage(QStringLiteral("Exif"), tr("EXIF"));
    auto exifRow = [&](const char* title, QWidget* control, const char* property,
                       const UnitNumberFormatter* formatter = nullptr) {
        form(exif)->addRow(tr(title), control);
        addField(control, property, formatter);
        // The list is what refreshExifFieldsState locks and unlocks. The check box below is added
        // without this helper and therefore stays usable while the fields are locked.
        m_exifControls.append(control);
    };
    auto* dateOriginal = new QDateTimeEdit;
    auto* dateDigitized = new QDateTimeEdit;
    for (QDateTimeEdit* date : { dateOriginal, dateDigitized }) {
        date->setDisplayFormat(QStringLiteral("yyyy-MM-dd HH:mm:ss"));
        date->setMinimumDateTime(noDate());
    }
    exifRow("Date Taken:", dateOriginal, "exifDateTimeOriginal");
    exifRow("Date Digitized:", dateDigitized, "exifDateTimeDigitized");
    exifRow("Flash:", popUp(kFlashItems), "exifFlash");
    exifRow("Exposure Program:", popUp(kExposureProgramItems), "exifExposureProgram");
    exifRow("Metering Mode:", popUp(kMeteringModeItems), "exifMeteringMode");
    exifRow("Exposure Time:", line(), "exifExposureTime", m_secondsFormatter);
    exifRow("Aperture:", line(), "exifFNumber");
    exifRow("ISO:", line(), "exifISOSpeed");
    exifRow("Focal Length:", line(), "exifFocalLength", m_mmFormatter);
    exifRow("Focal Length (35 mm):", line(), "exifFocalLength35", m_mmFormatter);
    exifRow("Exposure Bias:", line(), "exifExposureBias");
    exifRow("Camera Make:", line(), "tiffCameraMake");
    exifRow("Camera Model:", line(), "tiffCameraModel");
    exifRow("Serial Number:", line(), "exifCameraSerialNumber");
    exifRow("Lens:", line(), "exifLens");
    exifRow("Lens ID:", line(), "exifLensID");
    exifRow("Image Number:", line(), "exifImageNumber");
    exifRow("Artist:", line(), "tiffArtist");
    exifRow("Software:", line(), "tiffSoftware");
    exifRow("User Comment:", line(), "exifUserComment");
    auto* editing = new QCheckBox(tr("Enable Editing"));
    // refreshExifFieldsState finds the check box by this name, so the two must agree.
    editing->setObjectName(QStringLiteral("enableExifDataEditing"));
    form(exif)->addRow(QString(), editing);
    connect(editing, &QCheckBox::toggled, this,
        [](bool on) { UserDefaults::standard().setValue(kEditingKey, on); });

    QWidget* iptc = buildPage(QStringLiteral("Iptc"), tr("IPTC"));
    const std::pair<const char*, const char*> iptcRows[] = {
        { "Headline:", "iptcHeadline" },
        { "Title:", "iptcTitle" },
        { "Description:", "iptcDescription" },
        { "Description Writer:", "iptcDescriptionWriter" },
        { "Copyright:", "iptcCopyright" },
        { "Creator:", "iptcCreator" },
        { "Creator Title:", "iptcCreatorTitle" },
        { "Email:", "iptcCreatorEmail" },
        { "Website:", "iptcCreatorWebsite" },
        { "Phone:", "iptcCreatorPhone" },
        { "Address:", "iptcCreatorAddress" },
        { "City:", "iptcCity" },
        { "State:", "iptcState" },
        { "Sublocation:", "iptcSublocation" },
    };
    for (const auto& [title, property] : iptcRows) {
        QLineEdit* edit = line();
        form(iptc)->addRow(tr(title), edit);
        addField(edit, property, nullptr);
    }

    QWidget* gps = buildPage(QStringLiteral("Gps"), tr("GPS"));
    const std::pair<const char*, const char*> gpsRows[] = {
        { "Latitude:", "gpsLatitudeFull" },
        { "Longitude:", "gpsLongitudeFull" },
        { "Altitude:", "gpsAltitudeString" },
        { "Date:", "gpsDateStamp" },
        { "Time:", "gpsTimeStamp" },
    };
    for (const auto& [title, property] : gpsRows) {
        QLineEdit* edit = line();
        form(gps)->addRow(tr(title), edit);
        addField(edit, property, nullptr);
        refreshControl(edit, false);
    }
    m_mapButton = new QPushButton(tr("Show on Map"));
    m_mapButton->setObjectName(QStringLiteral("showOnMap"));
    // The signal connected below comes only when the state changes, so the button needs a defined
    // start.
    m_mapButton->setEnabled(false);
    form(gps)->addRow(QString(), m_mapButton);
    connect(m_mapButton, &QPushButton::clicked, this, &PanelInfoController::showOnMap);
    connect(this, &PanelInfoController::enableShowInMapsButtonChanged, m_mapButton, &QPushButton::setEnabled);
    // The position and its references, observed for the map button.
    for (const char* property : { "gpsLatitude", "gpsLongitude", "gpsLatitudeRef", "gpsLongitudeRef" }) {
        // These proxies have no control and are kept apart from the fields: the rows above show
        // formatted text, while the map needs the raw numbers and their references.
        auto* positionProxy = new SelectionProxy(property, &SelectionProxy::metadataOf, this);
        connect(positionProxy, &SelectionProxy::valueChanged, this,
            &PanelInfoController::refreshShowInMapsButton);
        m_gpsProxies.append(positionProxy);
    }

    auto* clearButton = new QPushButton(tr("Clear Metadata"), view);
    clearButton->setObjectName(QStringLiteral("clearMetadata"));
    auto* menu = new QMenu(clearButton);
    menu->addAction(tr("Clear All Metadata"), this, [this] { clearMetadata(0); });
    menu->addAction(tr("Clear All but Copyright"), this, [this] { clearMetadata(1); });
    menu->addAction(tr("Clear All but Copyright and Contact Info"), this, [this] { clearMetadata(2); });
    menu->addSeparator();
    menu->addAction(tr("Clear EXIF Metadata"), this, &PanelInfoController::clearExifMetadata);
    menu->addAction(tr("Clear IPTC Metadata"), this, &PanelInfoController::clearIptcMetadata);
    menu->addAction(tr("Clear GPS Data"), this, &PanelInfoController::clearGpsData);
    clearButton->setMenu(menu);
    layout->addWidget(clearButton, 0, Qt::AlignHCenter);

    // Any selection, also one made while the panel is hidden, is remembered.
    connect(m_tabView, &QTabWidget::currentChanged, this, &PanelInfoController::storeTab);
    // This and the connection above must follow the building of the pages: adding the first tab
    // makes it current, and with storeTab already connected that would overwrite the remembered
    // tab with "General".
    selectStoredTab();
    setView(view);
}

PanelInfoController::~PanelInfoController()
{
    // The fields hold plain pointers to the controls, so observation stops before the widgets are
    // deleted; a late proxy signal would otherwise reach a control that is gone. The proxies are
    // children of the controller and outlive the view.
    disableKVO();
    delete view();
}

// Returns the inner page, which carries the form, while the tab holds the scroll area around it.
// The identifier therefore goes on the scroll area, as that is the widget storeTab and
// selectStoredTab get from the tab view.
QWidget* PanelInfoController::buildPage(const QString& identifier, const QString& title)
{
    auto* scroll = new QScrollArea;
    scroll->setObjectName(identifier);
    scroll->setWidgetResizable(true);
    scroll->setFrameShape(QFrame::NoFrame);
    // The fields shrink to the panel's width rather than scroll sideways.
    scroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    auto* page = new QWidget;
    auto* form = new QFormLayout(page);
    form->setContentsMargins(4, 8, 4, 8);
    form->setFieldGrowthPolicy(QFormLayout::AllNonFixedFieldsGrow);
    form->setLabelAlignment(Qt::AlignRight);
    scroll->setWidget(page);
    m_tabView->addTab(scroll, title);
    return page;
}

// Binds a control to a property in both directions and fills it at once. The formatter may be
// null; otherwise it must outlive the field, which keeps only the pointer.
SelectionProxy* PanelInfoController::addField(
    QWidget* control, const QByteArray& property, const UnitNumberFormatter* formatter)
{
    auto* fieldProxy = new SelectionProxy(property, &SelectionProxy::metadataOf, this);
    control->setObjectName(QString::fromLatin1(property));
    control->setMinimumWidth(40);
    // With the Ignored policy a long text cannot widen the panel; the minimum of 40 pixels keeps
    // the field visible.
    control->setSizePolicy(QSizePolicy::Ignored, control->sizePolicy().verticalPolicy());
    // The lambdas below capture this small struct by value, so they stay valid when m_fields grows
    // and moves its elements.
    const Field field { control, fieldProxy, formatter };
    m_fields.append(field);
    connect(fieldProxy, &SelectionProxy::valueChanged, this, [this, field] { showField(field); });
    if (auto* edit = qobject_cast<QLineEdit*>(control)) {
        if (formatter)
            edit->setValidator(formatter);
        connect(edit, &QLineEdit::editingFinished, this, [this, field, edit] {
            // editingFinished also comes when the focus merely leaves the field. Without this
            // check, tabbing through a field that is blank because the photos differ would write
            // that blank to them.
            if (!edit->isModified())
                return;
            // Reset before writing, so that Return followed by the loss of focus does not write
            // twice.
            edit->setModified(false);
            QVariant value;
            if (field.formatter) {
                // Text the formatter cannot read ends the edit without a write.
                if (!field.formatter->valueForString(edit->text(), &value))
                    return;
            } else if (!edit->text().isEmpty()) {
                // Without a formatter, an empty text leaves the value an invalid QVariant instead
                // of an empty string.
                value = edit->text();
            }
            writeField(field, value);
        });
    } else if (auto* combo = qobject_cast<QComboBox*>(control)) {
        // activated comes only from a choice by the user, not from setCurrentIndex, so showing a
        // value cannot trigger a write.
        connect(combo, &QComboBox::activated, this,
            [this, field, combo](int index) { writeField(field, combo->itemData(index)); });
    } else if (auto* date = qobject_cast<QDateTimeEdit*>(control)) {
        connect(date, &QDateTimeEdit::editingFinished, this, [this, field, date] {
            const QDateTime value = date->dateTime();
            // A date editor has no modified flag, so the date is compared instead: leaving it on
            // "no date" or on the value already shown writes nothing.
            if (value != noDate() && value != field.proxy->value().toDateTime())
                writeField(field, value);
        });
    }
    showField(field);
    return fieldProxy;
}

// Returns the first match or null. The camera make and model have a row on both the General and
// the EXIF tab; the General one, added first, is found.
QWidget* PanelInfoController::control(const QByteArray& property) const
{
    for (const Field& field : m_fields) {
        if (field.proxy->property() == property)
            return field.control;
    }
    return nullptr;
}

// Searches only the four position proxies, not those of the fields; other properties give null.
SelectionProxy* PanelInfoController::proxy(const QByteArray& property) const
{
    for (SelectionProxy* p : m_gpsProxies) {
        if (p->property() == property)
            return p;
    }
    return nullptr;
}

// Shows the value only if the proxy reports no marker. Otherwise the control is emptied and the
// marker's text appears in its place: as placeholder in line edits and pop-ups, as special value
// text in date editors.
void PanelInfoController::showField(const Field& field)
{
    const SelectionProxy::Marker marker = field.proxy->marker();
    const QString markerText = SelectionProxy::markerText(marker);
    const QVariant value = field.proxy->value();
    if (auto* edit = qobject_cast<QLineEdit*>(field.control)) {
        QSignalBlocker blocker(edit);
        edit->setPlaceholderText(markerText);
        QString text;
        if (marker == SelectionProxy::Marker::None) {
            // Floating-point values without a formatter of their own go through decimalString
            // rather than QVariant's plain conversion.
            const bool number = value.typeId() == QMetaType::Double || value.typeId() == QMetaType::Float;
            text = field.formatter ? field.formatter->stringForValue(value)
                : number           ? UnitNumberFormatter::decimalString(value)
                                   : value.toString();
        }
        edit->setText(text);
        // Puts the start of a long text in view, since setText leaves the cursor at the end.
        edit->setCursorPosition(0);
        // Marks the text as shown, not typed, which the editingFinished handler relies on.
        edit->setModified(false);
    } else if (auto* combo = qobject_cast<QComboBox*>(field.control)) {
        QSignalBlocker blocker(combo);
        combo->setPlaceholderText(markerText);
        combo->setCurrentIndex(marker == SelectionProxy::Marker::None ? combo->findData(value) : -1);
    } else if (auto* date = qobject_cast<QDateTimeEdit*>(field.control)) {
        QSignalBlocker blocker(date);
        const QDateTime dateTime = value.toDateTime();
        // An empty special value text would switch the feature off and show the minimum date
        // itself, hence the single space.
        date->setSpecialValueText(markerText.isEmpty() ? QStringLiteral(" ") : markerText);
        date->setDateTime(marker == SelectionProxy::Marker::None && dateTime.isValid() ? dateTime : noDate());
    }
}

void PanelInfoController::writeField(const Field& field, const QVariant& value)
{
    // Metadata is no setting: no undo step, no processing; each changed photo
    // announces its new metadata.
    const QList<ImageObjectPtr> changed = field.proxy->writeValue(value);
    for (const ImageObjectPtr& photo : changed)
        emit photo->metadataChanged();
    // Reads the value back from the proxy, so typed text is replaced by its formatted form.
    showField(field);
}

void PanelInfoController::observeModel()
{
    // Both groups of proxies must follow the selection: the fields for display, the others for the
    // map button.
    for (const Field& field : m_fields)
        followSelection(field.proxy);
    for (SelectionProxy* p : m_gpsProxies)
        followSelection(p);
    // The switch is observed in the defaults rather than at the check box, so a change made
    // elsewhere updates the fields too.
    observe(&UserDefaults::standard(), &UserDefaults::valueChanged, [this](const QString& key) {
        if (key == kEditingKey)
            refreshExifFieldsState();
    });
}

void PanelInfoController::refresh()
{
    for (const Field& field : m_fields)
        showField(field);
    refreshShowInMapsButton();
    refreshExifFieldsState();
}

void PanelInfoController::sidePanelDidAppear(SidePanel* panel)
{
    // Observation comes first, so that refresh reads proxies which already follow the selection.
    setupKVO();
    selectStoredTab();
    refresh();
    Q_UNUSED(panel);
}

void PanelInfoController::storeTab(int index)
{
    // The index is -1 when there is no current tab; widget() then returns null and nothing is
    // stored.
    if (QWidget* page = m_tabView->widget(index))
        UserDefaults::standard().setValue(kTabKey, page->objectName());
}

// An unknown or empty name leaves the current tab as it is. Selecting another tab here runs
// storeTab, which just writes the same name back.
void PanelInfoController::selectStoredTab()
{
    const QString identifier = UserDefaults::standard().stringValue(kTabKey);
    for (int i = 0; i < m_tabView->count(); ++i) {
        if (m_tabView->widget(i)->objectName() == identifier) {
            m_tabView->setCurrentIndex(i);
            return;
        }
    }
}

// Locks or unlocks a control along with its look. A locked line edit is made read-only,
// unfocusable and deaf to the mouse instead of being disabled; other controls are disabled as well
// as greyed.
void PanelInfoController::refreshControl(QWidget* control, bool enable)
{
    if (!control)
        return;
    QPalette palette = control->palette();
    if (enable) {
        // An empty palette drops the grey override, so the control inherits its colours again.
        palette = QPalette();
    } else {
        palette.setColor(QPalette::Base, QColor::fromRgbF(0.9f, 0.9f, 0.9f, 1.0f));
        // setColor without a group covers all of them, so the field looks disabled although it
        // stays enabled.
        palette.setColor(QPalette::Text, palette.color(QPalette::Disabled, QPalette::Text));
    }
    control->setPalette(palette);
    if (auto* edit = qobject_cast<QLineEdit*>(control)) {
        edit->setReadOnly(!enable);
        edit->setFocusPolicy(enable ? Qt::StrongFocus : Qt::NoFocus);
        // Neither editable nor selectable: the mouse passes through it.
        edit->setAttribute(Qt::WA_TransparentForMouseEvents, !enable);
        if (!enable) {
            edit->deselect();
            edit->clearFocus();
        }
        // A plain line edit stays enabled; it only stops being editable.
        if (control->metaObject() == &QLineEdit::staticMetaObject)
            return;
    }
    control->setEnabled(enable);
}

void PanelInfoController::refreshExifFieldsState()
{
    const bool enable = UserDefaults::standard().boolValue(kEditingKey);
    if (auto* editing = m_tabView->findChild<QCheckBox*>(QStringLiteral("enableExifDataEditing"))) {
        // Blocks toggled, which would write the value just read back to the defaults.
        QSignalBlocker blocker(editing);
        editing->setChecked(enable);
    }
    for (QWidget* control : m_exifControls) {
        // Pop-ups are only enabled or disabled and keep their palette.
        if (qobject_cast<QComboBox*>(control))
            control->setEnabled(enable);
        else
            refreshControl(control, enable);
    }
}

bool PanelInfoController::acceptForShowingOnMap(const QVariant& latitude, const QVariant& longitude)
{
    bool latitudeOk = false;
    bool longitudeOk = false;
    if (!latitude.isValid() || !longitude.isValid() || latitude.typeId() == QMetaType::QString
        || longitude.typeId() == QMetaType::QString)
        return false;
    latitude.toDouble(&latitudeOk);
    longitude.toDouble(&longitudeOk);
    return latitudeOk && longitudeOk;
}

void PanelInfoController::refreshShowInMapsButton()
{
    // The constructor creates all four position proxies, so the lookups are used without null
    // checks; the names must match those in its loop.
    SelectionProxy* latitude = proxy("gpsLatitude");
    SelectionProxy* longitude = proxy("gpsLongitude");
    // One position needs one reference each as well: several photos at 33 S and
    // 33 N share the unsigned latitude but not the place.
    const bool references = proxy("gpsLatitudeRef")->marker() == SelectionProxy::Marker::None
        && proxy("gpsLongitudeRef")->marker() == SelectionProxy::Marker::None;
    const bool enable = references && acceptForShowingOnMap(latitude->value(), longitude->value());
    // Leaving early on an unchanged state keeps the signal to real changes, although all four
    // proxies call this.
    if (enable == m_enableShowInMapsButton)
        return;
    m_enableShowInMapsButton = enable;
    emit enableShowInMapsButtonChanged(enable);
}

// Expects signed degrees: 33.8568 south and 151.2153 east give geo:-33.8568,151.2153. Without a
// program for geo: addresses, the address from the defaults is filled in instead, with %1 for the
// latitude and %2 for the longitude.
QUrl PanelInfoController::mapUrl(double latitude, double longitude)
{
    if (desktopHandlesGeo())
        return QUrl(QStringLiteral("geo:%1,%2").arg(coordinate(latitude), coordinate(longitude)));
    // An emptied setting falls back to the registered default.
    QString address = UserDefaults::standard().stringValue(kMapAddressKey);
    if (address.isEmpty())
        address = UserDefaults::standard().registeredValue(kMapAddressKey).toString();
    return QUrl(address.arg(coordinate(latitude), coordinate(longitude)));
}

void PanelInfoController::showOnMap()
{
    // Checks the current selection again, so a click cannot act on an outdated state.
    refreshShowInMapsButton();
    if (!m_enableShowInMapsButton)
        return;
    // The stored numbers are unsigned, and the hemisphere is in the references. South and west
    // turn the sign: 33.8568 with "S" becomes -33.8568. Only the first letter counts, in either
    // case, so "south" works as well; other references leave the number positive.
    double latitude = proxy("gpsLatitude")->value().toDouble();
    double longitude = proxy("gpsLongitude")->value().toDouble();
    if (proxy("gpsLatitudeRef")
            ->value()
            .toString()
            .trimmed()
            .startsWith(QLatin1Char('S'), Qt::CaseInsensitive))
        latitude = -latitude;
    if (proxy("gpsLongitudeRef")
            ->value()
            .toString()
            .trimmed()
            .startsWith(QLatin1Char('W'), Qt::CaseInsensitive))
        longitude = -longitude;
    UrlOpener::open(mapUrl(latitude, longitude));
}

// Common path of the clear commands: applies the operation in place to each photo of the batch
// selection and has each announce its change. Without a controller nothing happens, and photos
// without metadata are skipped.
void PanelInfoController::clear(const std::function<void(ImageMetadata&)>& operation)
{
    AppController* controller = appController();
    if (!controller)
        return;
    for (const ImageObjectPtr& photo : controller->activeImagesForBatchAdjustment()) {
        // The shared pointer keeps the metadata alive while the operation and the signal run.
        const std::shared_ptr<ImageMetadata> metadata = photo->metadata();
        if (!metadata)
            continue;
        operation(*metadata);
        emit photo->metadataChanged();
    }
}

// The tag only affects the IPTC and TIFF parts, which hold the kept data; EXIF and GPS are cleared
// for each tag. Tag 1 passes (true, false), tag 2 (true, true), and any other value keeps nothing.
void PanelInfoController::clearMetadata(int tag)
{
    const bool keepCopyright = tag == 1 || tag == 2;
    const bool keepContact = tag == 2;
    clear([=](ImageMetadata& metadata) {
        metadata.clearExifData();
        metadata.clearIptcDataKeepCopyright(keepCopyright, keepContact);
        metadata.clearTiffDataKeepCopyright(keepCopyright, keepContact);
        metadata.clearGPSData();
    });
}

void PanelInfoController::clearGpsData()
{
    clear([](ImageMetadata& metadata) { metadata.clearGPSData(); });
}

void PanelInfoController::clearIptcMetadata()
{
    clear([](ImageMetadata& metadata) { metadata.clearIptcDataKeepCopyright(false, false); });
}

void PanelInfoController::clearExifMetadata()
{
    clear([](ImageMetadata& metadata) {
        metadata.clearExifData();
        metadata.clearTiffDataKeepCopyright(false, false);
    });
}
