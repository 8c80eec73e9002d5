/*
 * Holds the two hook tables that replay calls go through, and reports skipped records by hook or
 * log warning.
 */
#include "history/DocumentEventServices.h"

#include <QDebug>

TCVDocumentEventServices DocumentEventServices;
TCVSelectionEventServices SelectionEventServices;

void LogSkippedEventRecord(const QString& reason)
{
    if (DocumentEventServices.LogSkippedRecord)
        DocumentEventServices.LogSkippedRecord(reason);
    else
        qWarning().noquote() << "Event record skipped:" << reason;
}
