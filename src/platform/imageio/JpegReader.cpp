#include "platform/imageio/JpegReader.h"

#include "engine/BufferPool.h"
#include "platform/graphics/PooledImage.h"

#include <QFile>
#include <csetjmp>
#include <cstdio>
#include <cstring>
#include <map>
#include <memory>
#include <vector>

// jpeglib.h needs FILE and size_t declared first.
#include <jerror.h>
#include <jpeglib.h>

namespace {

struct ErrorManager {
    jpeg_error_mgr base;
    jmp_buf jump;
    bool endedEarly = false;
};

void exitOnError(j_common_ptr cinfo)
{
    auto* err = reinterpret_cast<ErrorManager*>(cinfo->err);
    longjmp(err->jump, 1);
}

// Warnings are not printed; the end of data before the picture's end is remembered,
// whether the file stops or its data stops at a marker (an end marker written early).
void noteMessage(j_common_ptr cinfo, int level)
{
    auto* err = reinterpret_cast<ErrorManager*>(cinfo->err);
    const int code = cinfo->err->msg_code;
    if (level < 0 && (code == JWRN_JPEG_EOF || code == JWRN_HIT_MARKER))
        err->endedEarly = true;
}

void printNothing(j_common_ptr)
{
}

struct FileCloser {
    void operator()(FILE* f) const { std::fclose(f); }
};

// The coefficient arrays of a progressive or multi-scan picture (tens of megabytes for a
// large photo) taken from the pool of working buffers instead of the library's own
// allocations: a batch's decodes then reuse each other's pages instead of the kernel
// clearing fresh ones for every photo. The library reaches its memory manager through
// method pointers; these replace the block arrays' methods of one decompression and hand
// everything else on to the library's own.
class PooledCoefficients {
public:
    void install(j_common_ptr cinfo)
    {
        jpeg_memory_mgr* mem = cinfo->mem;
        m_realize = mem->realize_virt_arrays;
        m_freePool = mem->free_pool;
        m_selfDestruct = mem->self_destruct;
        cinfo->client_data = this;
        mem->request_virt_barray = request;
        mem->realize_virt_arrays = realize;
        mem->access_virt_barray = access;
        mem->free_pool = freePool;
        mem->self_destruct = selfDestruct;
    }

    ~PooledCoefficients() { release(); }

private:
    struct Array {
        JDIMENSION blocksPerRow = 0;
        JDIMENSION rows = 0;
        JBLOCKARRAY rowPointers = nullptr; // in the library's image pool
        void* storage = nullptr;
        size_t bytes = 0;
    };

    static PooledCoefficients& of(j_common_ptr cinfo)
    {
        return *static_cast<PooledCoefficients*>(cinfo->client_data);
    }
    static Array* arrayOf(jvirt_barray_ptr ptr) { return reinterpret_cast<Array*>(ptr); }

    // Errors leave through the library's error exit (a longjmp): nothing here owns
    // anything with a destructor while one can happen.
    static jvirt_barray_ptr request(
        j_common_ptr cinfo, int poolId, boolean, JDIMENSION blocksPerRow, JDIMENSION rows, JDIMENSION)
    {
        if (poolId != JPOOL_IMAGE)
            ERREXIT1(cinfo, JERR_BAD_POOL_ID, poolId);
        PooledCoefficients& self = of(cinfo);
        self.m_arrays.emplace_back(std::make_unique<Array>());
        Array* array = self.m_arrays.back().get();
        array->blocksPerRow = blocksPerRow;
        array->rows = rows;
        return reinterpret_cast<jvirt_barray_ptr>(array);
    }

    // Every array is kept whole in memory and cleared, as the decoder asks of its arrays.
    static void realize(j_common_ptr cinfo)
    {
        PooledCoefficients& self = of(cinfo);
        self.m_realize(cinfo);
        for (const auto& owned : self.m_arrays) {
            Array* array = owned.get();
            if (array->storage)
                continue;
            const size_t rowBytes = size_t(array->blocksPerRow) * sizeof(JBLOCK);
            array->bytes = rowBytes * size_t(array->rows);
            array->storage = GLMCPP::BufferPool::take(array->bytes);
            if (!array->storage) {
                ERREXIT1(cinfo, JERR_OUT_OF_MEMORY, 11);
                return; // the error exit does not come back
            }
            std::memset(array->storage, 0, array->bytes);
            array->rowPointers = static_cast<JBLOCKARRAY>(
                cinfo->mem->alloc_small(cinfo, JPOOL_IMAGE, size_t(array->rows) * sizeof(JBLOCKROW)));
            auto* bytes = static_cast<unsigned char*>(array->storage);
            for (JDIMENSION row = 0; row < array->rows; ++row)
                array->rowPointers[row] = reinterpret_cast<JBLOCKROW>(bytes + size_t(row) * rowBytes);
        }
    }

    static JBLOCKARRAY access(
        j_common_ptr cinfo, jvirt_barray_ptr ptr, JDIMENSION firstRow, JDIMENSION rows, boolean)
    {
        const Array* array = arrayOf(ptr);
        if (!array->rowPointers || firstRow > array->rows || rows > array->rows - firstRow) {
            ERREXIT(cinfo, JERR_BAD_VIRTUAL_ACCESS);
            return nullptr; // the error exit does not come back
        }
        return array->rowPointers + firstRow;
    }

    static void freePool(j_common_ptr cinfo, int poolId)
    {
        PooledCoefficients& self = of(cinfo);
        if (poolId == JPOOL_IMAGE)
            self.release();
        self.m_freePool(cinfo, poolId);
    }

    static void selfDestruct(j_common_ptr cinfo)
    {
        PooledCoefficients& self = of(cinfo);
        self.release();
        self.m_selfDestruct(cinfo);
    }

    void release()
    {
        for (const auto& array : m_arrays)
            GLMCPP::BufferPool::give(array->storage, array->bytes);
        m_arrays.clear();
    }

    decltype(jpeg_memory_mgr::realize_virt_arrays) m_realize = nullptr;
    decltype(jpeg_memory_mgr::free_pool) m_freePool = nullptr;
    decltype(jpeg_memory_mgr::self_destruct) m_selfDestruct = nullptr;
    std::vector<std::unique_ptr<Array>> m_arrays;
};

// One decompression with its file; everything that must survive a longjmp lives here.
struct Decompression {
    jpeg_decompress_struct cinfo {};
    ErrorManager err {};
    std::unique_ptr<FILE, FileCloser> file;
    PooledCoefficients coefficients; // outlives the decompression, which hands it back
    QImage image;
    bool created = false;

    ~Decompression()
    {
        if (created)
            jpeg_destroy_decompress(&cinfo);
    }

    // Opens the file and prepares the decompression; false when the file cannot be opened.
    bool open(const QString& path)
    {
        file.reset(std::fopen(QFile::encodeName(path).constData(), "rb"));
        if (!file)
            return false;
        cinfo.err = jpeg_std_error(&err.base);
        err.base.error_exit = exitOnError;
        err.base.emit_message = noteMessage;
        err.base.output_message = printNothing;
        return true;
    }
};

QByteArray assembleIcc(jpeg_decompress_struct& cinfo)
{
    // The profile is split over APP2 segments "ICC_PROFILE\0" + sequence number + count.
    std::map<int, QByteArray> chunks;
    int count = 0;
    for (jpeg_saved_marker_ptr m = cinfo.marker_list; m; m = m->next) {
        if (m->marker != JPEG_APP0 + 2 || m->data_length < 14)
            continue;
        if (std::memcmp(m->data, "ICC_PROFILE\0", 12) != 0)
            continue;
        int seq = m->data[12];
        count = m->data[13];
        chunks[seq] = QByteArray(reinterpret_cast<const char*>(m->data + 14), int(m->data_length - 14));
    }
    if (chunks.empty() || int(chunks.size()) != count)
        return {};
    QByteArray icc;
    int expected = 1;
    for (const auto& [seq, data] : chunks) {
        if (seq != expected++)
            return {};
        icc += data;
    }
    return icc;
}

} // namespace

JpegReader::JpegReader(const QString& path)
    : m_path(path)
{
}

bool JpegReader::hasJpegSignature(const QString& path)
{
    QFile f(path);
    if (!f.open(QIODevice::ReadOnly))
        return false;
    QByteArray head = f.read(3);
    return head.size() == 3 && uchar(head[0]) == 0xFF && uchar(head[1]) == 0xD8 && uchar(head[2]) == 0xFF;
}

bool JpegReader::readHeader()
{
    auto d = std::make_unique<Decompression>();
    if (!d->open(m_path))
        return false;
    if (setjmp(d->err.jump))
        return false;
    jpeg_create_decompress(&d->cinfo);
    d->created = true;
    jpeg_stdio_src(&d->cinfo, d->file.get());
    jpeg_save_markers(&d->cinfo, JPEG_APP0 + 2, 0xFFFF);
    if (jpeg_read_header(&d->cinfo, TRUE) != JPEG_HEADER_OK)
        return false;
    m_size = QSize(int(d->cinfo.image_width), int(d->cinfo.image_height));
    m_components = d->cinfo.num_components;
    m_icc = assembleIcc(d->cinfo);
    return true;
}

QImage JpegReader::decode()
{
    auto d = std::make_unique<Decompression>();
    if (!d->open(m_path))
        return {};
    if (setjmp(d->err.jump))
        return {};
    jpeg_create_decompress(&d->cinfo);
    d->created = true;
    d->coefficients.install(reinterpret_cast<j_common_ptr>(&d->cinfo));
    jpeg_stdio_src(&d->cinfo, d->file.get());
    if (jpeg_read_header(&d->cinfo, TRUE) != JPEG_HEADER_OK)
        return {};
    if (d->cinfo.num_components != 1 && d->cinfo.num_components != 3)
        return {};
    d->cinfo.out_color_space = JCS_EXT_RGBX;
    jpeg_start_decompress(&d->cinfo);
    // From the pool of working buffers: the originals of a batch are pictures of much the same sizes.
    d->image
        = CreatePooledImage(int(d->cinfo.output_width), int(d->cinfo.output_height), QImage::Format_RGBX8888);
    if (d->image.isNull())
        return {};
    while (d->cinfo.output_scanline < d->cinfo.output_height) {
        JSAMPROW row = d->image.scanLine(int(d->cinfo.output_scanline));
        jpeg_read_scanlines(&d->cinfo, &row, 1);
        if (d->err.endedEarly)
            return {};
    }
    jpeg_finish_decompress(&d->cinfo);
    if (d->err.endedEarly)
        return {};
    return std::move(d->image);
}
