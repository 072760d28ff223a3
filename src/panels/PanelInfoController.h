#pragma once

#include "panels/SidePanelBase.h"
#include "panels/UnitNumberFormatter.h"

#include <QByteArray>
#include <QList>
#include <QPointer>
#include <QVariant>
#include <functional>

class QComboBox;
class QDateTimeEdit;
class QLineEdit;
class QPushButton;
class QTabWidget;
class SelectionProxy;

// The metadata side panel: the EXIF, IPTC, TIFF and GPS values of the selected
// photos on tabs, one value for one photo, the common value or "Multiple values"
// for several. The EXIF values are editable when "enableExifDataEditing" is set;
// an edit reaches every selected photo. Metadata can be cleared for the whole
// selection and a GPS position shown on a map. Metadata edits and clears are not
// settings: they register no undo step and start no processing; they reach the
// files at the next export.
class PanelInfoController : public SidePanelBase {
    Q_OBJECT

public:
    // Which groups a clear removes.
    enum ClearKind { ClearAll, ClearGps, ClearIptc, ClearExif };

    explicit PanelInfoController(QObject* parent = nullptr);
    ~PanelInfoController() override;

    void sidePanelDidAppear(SidePanel* panel) override;

    QTabWidget* tabView() const { return m_tabView; }
    // A field by the metadata property it shows (null for none).
    QWidget* control(const QByteArray& property) const;
    // The 20 EXIF controls whose editability follows "enableExifDataEditing".
    QList<QWidget*> exifControls() const { return m_exifControls; }
    QPushButton* mapButton() const { return m_mapButton; }

    // Clears metadata of every selected photo; for ClearAll the tag keeps the
    // copyright notices (1, 2) and the creator's contact information (2).
    void clearMetadata(int tag);
    void clearGpsData();
    void clearIptcMetadata();
    void clearExifMetadata();
    // Opens the selection's one GPS position in a map.
    void showOnMap();

    // A control shown editable or read-only: read-only line edits stay enabled
    // but take no focus or selection; other controls are disabled.
    static void refreshControl(QWidget* control, bool enable);
    void refreshExifFieldsState();
    void refreshShowInMapsButton();
    bool enableShowInMapsButton() const { return m_enableShowInMapsButton; }
    // True when both values are numbers (not a marker, not absent).
    static bool acceptForShowingOnMap(const QVariant& latitude, const QVariant& longitude);
    // The address opened for a signed position: a geo: URI when the desktop has a
    // handler for it, else the "mapServiceAddress" setting with %1 latitude and
    // %2 longitude.
    static QUrl mapUrl(double latitude, double longitude);
    // Tests: answers whether the desktop handles geo: URIs (null: ask the desktop).
    static void setGeoHandlerCheckForTesting(std::function<bool()> check);

signals:
    void enableShowInMapsButtonChanged(bool enabled);

protected:
    void observeModel() override;
    void refresh() override;

private:
    struct Field {
        QWidget* control = nullptr;
        SelectionProxy* proxy = nullptr;
        const UnitNumberFormatter* formatter = nullptr;
    };

    QWidget* buildPage(const QString& identifier, const QString& title);
    SelectionProxy* addField(
        QWidget* control, const QByteArray& property, const UnitNumberFormatter* formatter);
    void showField(const Field& field);
    void writeField(const Field& field, const QVariant& value);
    void clear(const std::function<void(ImageMetadata&)>& operation);
    void storeTab(int index);
    void selectStoredTab();
    SelectionProxy* proxy(const QByteArray& property) const;

    QTabWidget* m_tabView = nullptr;
    QPushButton* m_mapButton = nullptr;
    QList<Field> m_fields;
    QList<QWidget*> m_exifControls;
    QList<SelectionProxy*> m_gpsProxies;
    SecondsNumberFormatter* m_secondsFormatter = nullptr;
    MmNumberFormatter* m_mmFormatter = nullptr;
    bool m_enableShowInMapsButton = false;
};
