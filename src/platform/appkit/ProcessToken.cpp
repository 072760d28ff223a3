/*
 * Creates one UUID on the first call and returns it thereafter.
 */
#include "platform/appkit/ProcessToken.h"

#include <QUuid>

const QByteArray& processToken()
{
    static const QByteArray token = QUuid::createUuid().toByteArray(QUuid::WithoutBraces);
    return token;
}
