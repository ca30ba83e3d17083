#include "submit/fillreport.h"

#include <QCoreApplication>

QString keywordReason(const QString &keyword)
{
    return QCoreApplication::translate("FillReport", "the keyword \"%1\" in its name").arg(keyword);
}
