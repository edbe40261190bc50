/*
 * Reads the folder from the environment; a USERPROFILE set but empty still wins over HOME.
 */
#include "shell/user_profile.h"

#include <QtGlobal>

QString userProfileFolder()
{
    if (qEnvironmentVariableIsSet("USERPROFILE"))
        return qEnvironmentVariable("USERPROFILE");
    return qEnvironmentVariable("HOME");
}
