/*
 * Wraps the check in a packaged task and waits on its future, then joins or detaches the worker.
 */
#include "TimeLimit.h"

#include <future>
#include <thread>

TimeLimit::TimeLimit(std::chrono::seconds limit)
    : limit_(limit)
{
}

Report::Row TimeLimit::judge(const QString &file, std::function<Report::Row()> check)
{
    // Unlike a future from std::async, this one does not block when destroyed, so a late row
    // returns at once.
    std::packaged_task<Report::Row()> task(std::move(check));
    std::future<Report::Row> row = task.get_future();
    std::thread worker(std::move(task));
    if (row.wait_for(limit_) == std::future_status::ready) {
        worker.join();
        return row.get();
    }
    // What check captured must now outlive this call.
    worker.detach();
    gaveUp_ = true;
    Report::Row late{file};
    late.add(Status::Error, QStringLiteral("the check gave up on it after %1 s, its own limit for one file "
                                           "(--time-limit)")
                                    .arg(limit_.count()));
    return late;
}
