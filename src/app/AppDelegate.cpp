#include "app/AppDelegate.h"

#include "app/AppController.h"

#include <atomic>

namespace {
std::atomic<AppDelegate*> s_shared { nullptr };
}

AppDelegate::AppDelegate(QObject* parent)
    : QObject(parent)
{
    s_shared = this;
}

AppDelegate::~AppDelegate()
{
    AppDelegate* self = this;
    s_shared.compare_exchange_strong(self, nullptr);
}

AppDelegate* AppDelegate::shared()
{
    return s_shared.load();
}
