/*
 * Formats two counts for display: 3 and 10 give "3 / 10".
 */
#include "jobs/job_progress.h"

QString progressText(int done, int count, bool cancelled)
{
    const QString text = QStringLiteral("%1 / %2").arg(done).arg(count);
    return cancelled ? QStringLiteral("Annulé: ") + text : text;
}
