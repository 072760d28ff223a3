#pragma once

#include "platform/appkit/FileRevealer.h"

// Asks the desktop's file manager (org.freedesktop.FileManager1) to show the
// files selected; without one, opens the folder of the first file.
class FileManagerRevealer : public FileRevealer {
public:
    void revealFiles(const QStringList& paths) override;
};
