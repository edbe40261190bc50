#include "publish/publication_job.h"

#include "jobs/single_job.h"
#include "publish/publication_run.h"
#include "publish/rclone_session.h"

#include <QMetaObject>

#include <chrono>
#include <future>
#include <memory>
#include <optional>

namespace {

// Asks on the runner's thread and waits for the answer, or for a cancel.
bool askOnRunnerThread(JobRunner& runner, const PublicationQuestion& ask, const QString& text)
{
    auto answer = std::make_shared<std::promise<bool>>();
    std::future<bool> answered = answer->get_future();
    QMetaObject::invokeMethod(&runner, [ask, text, answer] { answer->set_value(ask(text)); }, Qt::QueuedConnection);
    while (answered.wait_for(std::chrono::milliseconds(20)) != std::future_status::ready)
        if (runner.cancelRequested())
            return false;
    return answered.get();
}

} // namespace

bool canPublish()
{
    return !rcloneProgram().isEmpty();
}

JobRunner::Job publicationJob(JobRunner& runner, PublicationRequest request, PublicationQuestion ask,
                              std::function<void(int done, int count)> progress,
                              std::function<void(const JobRunner::Result&, const PublicationOutcome&)> finished)
{
    const auto publish = [&runner, request = std::move(request), ask = std::move(ask)] {
        const PublicationHooks hooks{
            [&runner, &ask](const QString& text) { return askOnRunnerThread(runner, ask, text); },
            [&runner] { return runner.cancelRequested(); },
            [&runner](int done, int count) { runner.postProgress(done, count); }};
        try {
            return publishSlideshow(request, hooks);
        } catch (const RcloneCancelled&) {
            return PublicationOutcome{}; // the runner knows it was cancelled
        }
    };
    const auto published = [finished = std::move(finished)](const JobRunner::Result& result,
                                                             std::optional<PublicationOutcome> made) {
        const PublicationOutcome outcome = made.value_or(PublicationOutcome{});
        JobRunner::Result ended = result;
        if (outcome.declined && ended.outcome == JobRunner::Outcome::Completed) {
            ended.outcome = JobRunner::Outcome::Cancelled;
            ended.delivered = 0;
        }
        finished(ended, outcome);
    };
    return singleJob<PublicationOutcome>(publish, std::move(progress), published);
}
