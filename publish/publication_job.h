#pragma once

#include "jobs/job_runner.h"
#include "publish/publication_target.h"

#include <QString>

#include <functional>

// What a publication needs besides the slideshow itself.
struct PublicationRequest {
    QString slideshowFolder;
    QString zipName; // CBZIP's file name, sent when the slideshow folder has it
    // The modern presentation's files are sent, not the classic slide pages
    // (slideshowFiles()).
    bool modern = false;
    PublicationTarget target;
    QString password;       // held in memory only; empty for SFTP: the SSH agent or the user's keys
    // The user's own files (userPublicationRequest()), or a test's:
    QString knownHostsPath; // the user's "~/.ssh/known_hosts", where a trusted server key is recorded
    QString trustedCertificatesPath; // where certificates the user trusted are remembered, by host
};

// A question the publication asks the user, on the window's thread: true
// for "Oui". The job waits for the answer and stops waiting on a cancel.
using PublicationQuestion = std::function<bool(const QString& text)>;

struct PublicationOutcome {
    QString address; // publicationAddress() of the target
    int sent = 0, renamed = 0, removed = 0, unchanged = 0;
    qint64 bytesSent = 0; // the sizes of the files sent
    bool declined = false; // the user answered "Non" to a question, and nothing more was done
};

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
