#pragma once

#include "photos/import_plan.h"

// What the import does to the slideshow folder and its record around the
// conversions: the image folder before them, the record and the disk after.

// Makes the image folder ready for the conversions: removes the stale
// images, renames the kept ones, and changes the record to match, their
// captions following them. The images at twice the density follow theirs;
// one that cannot take its image's new name from a file the import did not
// write is removed instead. In the modern presentation the folder of those
// images is made when missing.
// Throws Error when a kept image cannot be renamed or the record written
// (Unable to create file "{DIR}/.kelvora.json" for a slideshow folder that
// is not there).
void prepareImageFolder(PhotoImport& import);

// Folds into the record what the import noted, however it ended, and
// forgets the images, at either density, that were to be written and are
// not there.
// Throws the errors of updateRecord().
void saveImportRecord(const PhotoImport& import);

// Puts on disk what the import wrote: its images, their names in the image
// folder and the record, waiting for nothing else written on that disk.
// Throws Error "Stream write error" when the system reports it could not.
void putImportOnDisk(const PhotoImport& import);
