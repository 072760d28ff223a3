#pragma once

#include <QImage>
#include <QSize>
#include <QString>
#include <memory>

class LibRaw;

// Reads camera raw files with LibRaw: the size from the file's header and the developed
// picture in 8-bit sRGB, unturned (the loader applies the EXIF orientation itself).
class RawReader {
public:
    explicit RawReader(const QString& path);
    ~RawReader();

    // Opens the file and reads its header; false when LibRaw cannot read it.
    bool readHeader();
    QSize size() const { return m_size; }
    // Develops the picture into RGBX8888; null on failure.
    QImage decode();

private:
    QString m_path;
    QSize m_size;
    std::unique_ptr<LibRaw> m_raw;
};
