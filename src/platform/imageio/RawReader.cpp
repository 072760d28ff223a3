/*
 * Develops a camera raw file through one LibRaw object, which readHeader creates and opens and
 * decode uses up. decode opens the file itself when no object is held, and after a finished run
 * the next call starts again from the file.
 */
#include "platform/imageio/RawReader.h"

#include <QFile>
#include <libraw/libraw.h>

RawReader::RawReader(const QString& path)
    : m_path(path)
{
}

RawReader::~RawReader()
{
    if (m_raw)
        m_raw->recycle();
}

bool RawReader::readHeader()
{
    m_raw = std::make_unique<LibRaw>(LIBRAW_OPTIONS_NONE);
    if (m_raw->open_file(QFile::encodeName(m_path).constData()) != LIBRAW_SUCCESS)
        return false;
    m_size = QSize(m_raw->imgdata.sizes.width, m_raw->imgdata.sizes.height);
    return m_size.width() > 0 && m_size.height() > 0;
}

QImage RawReader::decode()
{
    if (!m_raw && !readHeader())
        return {};
    // Set before dcraw_process, which reads them; 8-bit output is also what the copy below
    // accepts.
    auto& params = m_raw->imgdata.params;
    params.output_bps = 8;
    params.output_color = 1; // sRGB
    params.use_camera_wb = 1;
    params.user_flip = 0; // the orientation comes from the metadata
    if (m_raw->unpack() != LIBRAW_SUCCESS || m_raw->dcraw_process() != LIBRAW_SUCCESS)
        return {};
    int error = 0;
    // The returned block belongs to the caller, so from here every path runs on to
    // dcraw_clear_mem, even when the picture is refused and image stays null.
    libraw_processed_image_t* developed = m_raw->dcraw_make_mem_image(&error);
    if (!developed)
        return {};
    QImage image;
    if (developed->type == LIBRAW_IMAGE_BITMAP && developed->bits == 8
        && (developed->colors == 3 || developed->colors == 1)) {
        image = QImage(developed->width, developed->height, QImage::Format_RGBX8888);
        if (!image.isNull()) {
            const uchar* src = developed->data;
            const int colors = developed->colors;
            // LibRaw's rows are packed without padding, so src simply runs on from row to row,
            // while each target row is fetched by scanLine. Pixel x = 2 fills bytes 8 to 11; a
            // gray sample is repeated in the three colour bytes, and RGBX8888 requires 255 in the
            // fourth.
            for (int y = 0; y < image.height(); ++y) {
                uchar* row = image.scanLine(y);
                for (int x = 0; x < image.width(); ++x, src += colors) {
                    row[4 * x + 0] = src[0];
                    row[4 * x + 1] = src[colors == 3 ? 1 : 0];
                    row[4 * x + 2] = src[colors == 3 ? 2 : 0];
                    row[4 * x + 3] = 255;
                }
            }
        }
    }
    LibRaw::dcraw_clear_mem(developed);
    m_raw->recycle();
    m_raw.reset();
    return image;
}
