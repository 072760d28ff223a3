#pragma once

#include <QString>
#include <functional>
#include <memory>

// What the batch processor needs of a photo: its three long jobs and whether
// its original is in memory. Each job returns at once, works on the photo's
// own serial queue and then calls its completion exactly once with whether
// it succeeded. Photos are held by shared pointer and compare by identity.
class BatchImage {
public:
    using Completion = std::function<void(bool success)>;

    virtual ~BatchImage() = default;

    virtual QString path() const = 0;
    virtual bool isOriginalImageLoaded() const = 0;
    // A load reports failure when no original could be made.
    virtual void loadImageFromDiskCompletionBlock(Completion completion) = 0;
    virtual void processImageCompletionBlock(Completion completion) = 0;
    // transformation: an image transformation code (1 to 5).
    virtual void applyTransformation(qint32 transformation, Completion completion) = 0;
};

using BatchImagePtr = std::shared_ptr<BatchImage>;
