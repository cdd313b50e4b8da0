// The Perl highlighter's painter walk over generated scripts and real .pl/.pm files.

#include "HighlightLangsBench.h"
#include "highlight/VePerlSyn.h"

namespace {

// Runs when this file's statics are initialised; the int is only there so the lambda has something
// to return.
const int registered = [] {
    // The template starts with a #! line and mixes regex matches, the $. and $! variables, qw(),
    // x= and <=>; Generate gets it with 8u << 20, that is 8,388,608.
    const QByteArray generated = langbench::Generate(
        {
            "#!/usr/bin/perl -w",
            "use strict; use vars qw($@ @@);",
            "# Reads the @ file and counts its @ lines",
            "sub @ {",
            "    my ($@, %@) = @_;",
            "    open(my $fh, '<', \"$@.txt\") or die \"Cannot open $@: $!\";",
            "    while (my $line = <$fh>) {",
            "        chomp $line; next if $line =~ /^\\s*#/;",
            "        $@{$1} += ## if $line =~ m/(\\w+)=(\\d+)/ && $2 >= 0x1F;",
            "        $@ .= sprintf('%d:%s', $., $line) unless $line eq '' or $@ x= 2;",
            "    }",
            "    return wantarray ? @{$@} : scalar(keys %@) <=> ##;",
            "}",
            "print STDERR \"Done: $@ \\\"ok\\\"\\n\" if $^W; $@ = $ENV{'HOME'} . '/' . $0;",
        },
        8u << 20);
    // Two extensions, .pl and .pm, are given for real files, and the factory makes TVePerlSyn.
    langbench::Register("Perl", [] { return std::make_unique<TVePerlSyn>(); }, generated, {".pl", ".pm"});
    return 0;
}();

} // namespace
