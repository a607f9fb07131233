#include "Dispatch.h"

namespace {

THandlerErrorReport &HandlerErrorReport()
{
    static THandlerErrorReport report;
    return report;
}

} // namespace

void SetHandlerErrorReport(THandlerErrorReport report)
{
    HandlerErrorReport() = std::move(report);
}

void CallHandler(const TNotifyEvent &handler, TComponent *sender)
{
    if (!handler)
        return;
    try {
        handler(sender);
    } catch (const std::exception &error) {
        // A copy, so that a report that replaces itself runs to its end.
        const THandlerErrorReport report = HandlerErrorReport();
        if (report)
            report(error);
    }
}
