/*
 * Fills the error page's template from the given texts and fixed labels. The address, reason and
 * detail go in as plain strings, which Fill escapes, while the style and the detail line are
 * fragments and go in as markup.
 */
#include "base/load_error_page.h"

#include "base/page_template.h"
#include "base/page_templates.h"
#include "base/texts.h"

namespace orvantis {

std::string LoadErrorPage(const std::string& address, const std::string& reason,
                          const std::string& detail) {
  using namespace page_templates;
  // Stays an empty fragment without a detail; the slot still needs a value, since Fill throws for
  // one that has none.
  Fragment detail_line;
  if (!detail.empty()) {
    detail_line =
        kLoadErrorDetailHtml.Fill({{"label", texts::kLoadErrorDetail}, {"detail", detail}});
  }
  return kLoadErrorHtml
      .Fill({{"title", texts::kLoadErrorTitle},
             {"style", kLoadErrorCss.Fill()},
             {"address_label", texts::kLoadErrorAddress},
             {"address", address},
             {"reason_label", texts::kLoadErrorReason},
             {"reason", reason},
             {"retry", texts::kLoadErrorRetry},
             {"detail", std::move(detail_line)}})
      .html();
}

}  // namespace orvantis
