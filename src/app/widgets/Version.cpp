/*
 * Returns the version text for the given locale through TexteRessourceVersion.
 */
#include "app/widgets/Version.h"

#include "systeme/Plateforme.h"

QString LireVersion(const QLocale& locale)
{
    return TexteRessourceVersion(locale);
}
