// The Ruby highlighter's painter walk over generated scripts and real .rb files.

#include "HighlightLangsBench.h"
#include "highlight/VeRubySyn.h"

namespace {

// Runs at static initialisation; nothing in this file reads the returned 0.
const int registered = [] {
    // The template holds a <<-EOS heredoc closed two lines later, plus #{} interpolation inside a
    // string and inside the heredoc; 8u << 20 is 8,388,608.
    const QByteArray generated = langbench::Generate(
        {
            "# The @ model, generated ## times",
            "require 'set'",
            "module @",
            "  class @ < Base",
            "    attr_reader :@, :@",
            "    def initialize(@, @ = nil, *rest)",
            "      @@ = @ || {}; @@@ = ##.5e3",
            "      text = <<-EOS",
            "        Dear #{@}, your order ## has shipped.",
            "      EOS",
            "      puts \"@: #{@.size}\" if @.respond_to?(:size) and not @.nil?",
            "    end",
            "    def @(n) (1..n).inject(1) { |a, b| a * b } + ## end",
            "  end",
            "end",
        },
        8u << 20);
    // Ruby gets a TVeRubySyn factory and the .rb extension.
    langbench::Register("Ruby", [] { return std::make_unique<TVeRubySyn>(); }, generated, {".rb"});
    return 0;
}();

} // namespace
