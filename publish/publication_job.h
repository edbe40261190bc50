#pragma once

#include "jobs/job_runner.h"
#include "publish/publication_request.h"

#include <functional>

// Publishing as a job of one item for `runner`: the files are sent on a
// worker, `progress(done, count)` counts them on the runner's thread,
// "Annuler" stops the transfer under way, and so does a "Non" to one of
// its questions (the job ends as cancelled). A failure fails the job with
// a French message naming the server. The slideshow's record keeps what
// reached the server, however the job ended, so that the next publication
// sends only what is missing.
JobRunner::Job publicationJob(JobRunner& runner, PublicationRequest request, PublicationQuestion ask,
                              std::function<void(int done, int count)> progress,
                              std::function<void(const JobRunner::Result&, const PublicationOutcome&)> finished);

// Whether the program that carries publications out (rclone) is installed.
bool canPublish();
