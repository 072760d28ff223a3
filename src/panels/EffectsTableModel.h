#pragma once

#include <QAbstractListModel>
#include <QImage>
#include <QList>
#include <functional>

// The nine rows of the effects panel, one per effect type in type order: the
// type's thumbnail (a null QImage where there is none), its name and its
// presence in the selected photos, which is asked for afresh on every read.
class EffectsTableModel : public QAbstractListModel {
    Q_OBJECT

public:
    enum Role { StateRole = Qt::UserRole + 1 };
    // The presence state of a type in the selected photos.
    using StateFunction = std::function<qint64(int effectType)>;

    explicit EffectsTableModel(QObject* parent = nullptr);

    int rowCount(const QModelIndex& parent = {}) const override;
    // DisplayRole: the name; DecorationRole: the thumbnail as a QImage (null when
    // missing); StateRole: the presence state.
    QVariant data(const QModelIndex& index, int role = Qt::DisplayRole) const override;

    void setStateFunction(StateFunction function) { m_state = std::move(function); }
    // The thumbnails by type; an empty list drops them all. Every row is redrawn.
    void setThumbnails(const QList<QImage>& thumbnails);
    const QList<QImage>& thumbnails() const { return m_thumbnails; }
    // Every row read again (states included).
    void reload();

private:
    QList<QImage> m_thumbnails;
    StateFunction m_state;
};
