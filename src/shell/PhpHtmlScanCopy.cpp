/*
 * Builds a second PHP-and-HTML multi-language highlighter from the originals: each language
 * present in the originals gets a new instance owned by fMulti, taking its Enabled flag, and the
 * set is then configured like the original and given its own range handler. The destructor
 * uninstalls that handler.
 */
#include "shell/PhpHtmlScanCopy.h"

#include "highlight/PhpHtmlMultiSyn.h"
#include "highlight/VeCssSyn.h"
#include "highlight/VeHTMLSyn.h"
#include "highlight/VeJScriptSyn.h"
#include "highlight/VePHPSyn.h"
#include "highlight/VeXMLSyn.h"

namespace {

template <typename T> T *Part(TVeMultiSyn &owner, const TVeCustomHighlighter *original)
{
    // A language missing from the originals stays null, so the copy holds the same set of
    // languages.
    if (!original)
        return nullptr;
    auto *part = new T(&owner);
    part->SetEnabled(original->Enabled());
    return part;
}

} // namespace

TPhpHtmlScanCopy::TPhpHtmlScanCopy(const TVeMultiSyn &multi, const TPhpHtmlHighlighters &parts)
{
    TPhpHtmlHighlighters own;
    own.Html = Part<TVeHTMLSyn>(fMulti, parts.Html);
    own.Xml = Part<TVeXMLSyn>(fMulti, parts.Xml);
    own.Php = Part<TVePHPSyn>(fMulti, parts.Php);
    own.JavaScript = Part<TVeJScriptSyn>(fMulti, parts.JavaScript);
    own.Css = Part<TVeCssSyn>(fMulti, parts.Css);
    ConfigurePhpHtmlMultiSyn(fMulti, own);
    // Heredoc ranges are tied to the copy's own PHP highlighter, not to the original's.
    fRanges.SetHereDocHL(own.Php);
    fRanges.Install(&fMulti);
    fMulti.SetEnabled(multi.Enabled());
}

TPhpHtmlScanCopy::~TPhpHtmlScanCopy()
{
    // The destructor body runs before the members are destroyed, so the handler is removed while
    // fMulti still exists.
    fRanges.Uninstall();
}
