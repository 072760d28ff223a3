#pragma once

#include <QByteArray>

// A random token made once per process: private drag data carries it, so a view
// accepts only drags written by this very process.
const QByteArray& processToken();
