/*
 * Builds the HTML of a failure page as one string, from nothing but the FailurePageInput it is
 * given and the translated words. FailurePageHtml lays out the document and hands the buttons,
 * paragraphs and certificate details to helpers that append to that same string, so the order of
 * the calls is the order on the page. Texts and action addresses stay plain until they are
 * appended, and pass through EscapeHtml at that point. An empty action address or message leaves
 * its element out, except for Retry, which is always there.
 */
#include "browser/errors/page_markup.h"

#include "browser/common/host_display.h"
#include "browser/common/translation.h"

namespace quorvel {
namespace {

// Goes into the style element unescaped, so it must hold no closing tag. Its selectors depend on
// the ids and classes the functions below write: renaming one there silently loses its rule here.
constexpr std::string_view kStyle =
    "body{font-family:sans-serif;background:#f4f4f4;color:#222;margin:0}"
    "main{max-width:40em;margin:4em auto;padding:2em;background:#fff;border:1px solid #ccc}"
    "main.warning{border-top:6px solid #c0392b}"
    "h1{font-size:1.5em;margin-top:0}"
    ".address{font-family:monospace;word-break:break-all}"
    ".detail{color:#666;font-size:.9em}"
    "form{display:inline-block;margin:1em 1em 0 0}"
    "button{font-size:1em;padding:.4em 1.2em}"
    "button:focus{outline:3px solid #2a6ebb}"
    // "Advanced" reads as a link at the far end of the buttons' row: the plain answer is Back or Retry.
    ".actions{display:flex;flex-wrap:wrap;align-items:baseline}"
    ".actions .secondary{margin-left:auto;margin-right:0}"
    "#advanced{background:none;border:none;color:#555;text-decoration:underline;padding:.4em 0}"
    "#details{margin-top:2em;padding-top:1em;border-top:1px solid #ddd}"
    "#proceed{background:#fff;color:#c0392b;border:1px solid #c0392b}";

// Submitting a GET form replaces the query of its action, so an action address must not carry its
// meaning in one. `id` and `form_class` are written unescaped and have to be fixed names from this
// code.
void Button(std::string& html, std::string_view id, std::string_view action, const std::string& label,
            std::string_view form_class = {}) {
  html.append("<form method=\"get\" action=\"").append(EscapeHtml(action)).append("\"");
  if (!form_class.empty()) html.append(" class=\"").append(form_class).append("\"");
  html.append("><button id=\"").append(id).append("\" type=\"submit\">").append(EscapeHtml(label));
  html.append("</button></form>");
}

// `text` must arrive unescaped, or the reader would see the references themselves. An empty text
// still makes an empty paragraph, which is why callers test the engine's line first.
void Paragraph(std::string& html, std::string_view id, const std::string& text,
               std::string_view css_class = {}) {
  html.append("<p");
  if (!css_class.empty()) html.append(" class=\"").append(css_class).append("\"");
  html.append(" id=\"").append(id).append("\">").append(EscapeHtml(text)).append("</p>");
}

// The certificate warning's second step: what is wrong, the engine's line, then the way past or the
// word that there is none.
void CertificateDetails(std::string& html, const FailurePageInput& input) {
  html.append("<section id=\"details\"><p>")
      .append(EscapeHtml(Translate("What is wrong with the certificate:")));
  html.append("</p><ul id=\"problems\">");
  for (const auto& problem : CertificateProblems(input.certificate_flags))
    html.append("<li>").append(EscapeHtml(problem)).append("</li>");
  html.append("</ul>");
  if (!input.engine_message.empty()) Paragraph(html, "detail", input.engine_message, "detail");
  // HSTS is tested first, so such a host gets no button even if `proceed_action` were filled in.
  // With neither, as when the host is empty, the section ends after the problems and the engine's
  // line.
  if (input.hsts) {
    Paragraph(html, "no-way-past",
              FillIn(Translate("%s asked to be reached only over a trusted secure connection, so there is no "
                               "way past this warning."),
                     {HostForDisplay(AddressHost(input.address))}));
  } else if (!input.proceed_action.empty()) {
    Paragraph(html, "proceed-advice", Translate("Continue only if you know this site and trust it."));
    Button(html, "proceed", input.proceed_action, Translate("Continue to this site anyway"));
  }
  html.append("</section>");
}

}  // namespace

// A single pass, so the ampersands it writes are not escaped again; a second call would do that,
// turning `a&b` first into `a&amp;b`, then into `a&amp;amp;b`. Going byte by byte is sound for
// UTF-8, where no byte of a longer character equals one of these five.
std::string EscapeHtml(std::string_view text) {
  std::string escaped;
  escaped.reserve(text.size());
  for (const char c : text) {
    switch (c) {
      case '&':
        escaped += "&amp;";
        break;
      case '<':
        escaped += "&lt;";
        break;
      case '>':
        escaped += "&gt;";
        break;
      case '"':
        escaped += "&quot;";
        break;
      case '\'':
        escaped += "&#39;";
        break;
      default:
        escaped += c;
    }
  }
  return escaped;
}

std::string FailurePageHtml(const FailurePageInput& input) {
  // The host in the user's own letters where browsers show them (host_display.h).
  const FailureWords words = DescribeFailure(input.page, HostForDisplay(AddressHost(input.address)));
  const bool certificate = input.page == FailurePage::Certificate;
  std::string html = "<!DOCTYPE html><html lang=\"";
  // In the policy, 'unsafe-inline' is what lets the inline style apply under default-src 'none'.
  // That default does not cover form submissions, so the buttons can still navigate.
  html.append(EscapeHtml(input.language)).append("\"><head><meta charset=\"utf-8\">");
  // Nothing on the page may load or run: even a text that slipped through could not reach out.
  html.append(
      "<meta http-equiv=\"Content-Security-Policy\" content=\"default-src 'none'; "
      "style-src 'unsafe-inline'\">");
  html.append("<title>").append(EscapeHtml(words.title)).append("</title><style>").append(kStyle);
  html.append("</style></head><body><main id=\"failure\"").append(certificate ? " class=\"warning\"" : "");
  html.append("><h1 id=\"title\">").append(EscapeHtml(words.title)).append("</h1>");
  Paragraph(html, "explanation", words.explanation);
  Paragraph(html, "advice", words.advice);
  Paragraph(html, "address", AddressForDisplay(input.address), "address");
  // Other failures show the engine's line at once; the certificate warning holds it back until the
  // details are revealed.
  if (!certificate) {
    if (!input.engine_message.empty()) Paragraph(html, "detail", input.engine_message, "detail");
    Button(html, "retry", input.retry_action, Translate("Retry"));
  } else {
    html.append("<div class=\"actions\">");
    if (!input.back_action.empty()) Button(html, "back", input.back_action, Translate("Back"));
    Button(html, "retry", input.retry_action, Translate("Retry"));
    // Once revealed, this button goes and the details follow below the row, so Back and Retry keep
    // their order and the way past does not take its place.
    if (!input.revealed && !input.reveal_action.empty())
      Button(html, "advanced", input.reveal_action, Translate("Advanced"), "secondary");
    html.append("</div>");
    if (input.revealed) CertificateDetails(html, input);
  }
  html.append("</main></body></html>");
  return html;
}

}  // namespace quorvel
