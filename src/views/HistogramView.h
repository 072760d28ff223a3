#pragma once

#include <QImage>
#include <QWidget>
#include <memory>

class Image;

// Draws the red, green and blue histograms of an engine record: one point per bin
// from the left edge, bars rising from the bottom, scaled so that the highest bin
// between 5 and 250 fills the view's height. The view shares the record it is
// given (the caller's own copy, as ImageObject::finalThumbnailImage() hands out)
// and reads only its three RGB histograms. Setting a record does not repaint; the
// owner asks for the repaint.
class HistogramView : public QWidget {
    Q_OBJECT

public:
    explicit HistogramView(QWidget* parent = nullptr);

    std::shared_ptr<const Image> image() const { return m_image; }
    void setImage(std::shared_ptr<const Image> image) { m_image = std::move(image); }

    // A record of the picture's size holding only its three RGB histograms, counted
    // straight from the picture's pixels (colour bytes as stored): for showing the
    // histogram of a picture that has no record, such as a full-size result.
    static std::shared_ptr<Image> histogramRecordOf(const QImage& picture);

    // The bars of one channel as heights in points (0 = no bar), for a view of the
    // given height: the same numbers the painting uses.
    static void barHeights(
        const Image& record, float viewHeight, float (&red)[256], float (&green)[256], float (&blue)[256]);

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    std::shared_ptr<const Image> m_image;
};
