#pragma once

// Every text the program shows, in one place, grouped by where it appears.
// A message with values in it is written whole, with {name} placeholders
// that FormatText (base/text_format.h) fills in; "{{" and "}}" are literal
// braces. The toolkit-style file messages stay in English, as the toolkit
// words them.

namespace orvantis::texts {

// Captions.
inline constexpr const char* kApplicationTitle = "Orvantis";

// Main window: toolbar labels, address row, width row, marker.
inline constexpr const char* kForwardLabel = "前进";
inline constexpr const char* kBackLabel = "后退";
inline constexpr const char* kHomeLabel = "起始";
inline constexpr const char* kRefreshLabel = "刷新";
inline constexpr const char* kCaptureLabel = "图效";
inline constexpr const char* kAboutLabel = "关于";
inline constexpr const char* kSetHomeMenuItem = "将当前页设置为起始页";
inline constexpr const char* kAddressLabel = "    地址：";
inline constexpr const char* kGoLabel = "转到";
inline constexpr const char* kWidthLabel = "模拟屏幕宽度：";
inline constexpr const char* kCustomWidthChoice = "自定义";
inline constexpr const char* kCentreMarker = "屏幕  |  中线";

// Main window: tooltips that name the keyboard shortcuts.
inline constexpr const char* kForwardTooltip = "前进（Alt+→）";
inline constexpr const char* kBackTooltip = "后退（Alt+←）";
inline constexpr const char* kHomeTooltip = "浏览起始页（Alt+Home）";
inline constexpr const char* kRefreshTooltip = "刷新（F5、Ctrl+R）";
inline constexpr const char* kCaptureTooltip = "保存为图片（Ctrl+Shift+S）";
inline constexpr const char* kAddressTooltip = "输入网页地址（Ctrl+L、Alt+D、F6）";
inline constexpr const char* kCancelCaptureTooltip = "停止保存图片（Esc）";

// Main window: after a capture is saved, e.g. "已保存 page.bmp：1800 × 3000
// 像素，用时 2.4 秒".
inline constexpr const char* kSaved = "已保存 {file}：{width} × {height} 像素，用时 {seconds} 秒";

// Main window: names read out by screen readers for controls without a
// caption of their own.
inline constexpr const char* kHomeMenuName = "起始页菜单";
inline constexpr const char* kAddressFieldName = "地址";
inline constexpr const char* kWidthChoiceName = "模拟屏幕宽度";
inline constexpr const char* kAddressListName = "地址列表";
inline constexpr const char* kWidthListName = "模拟屏幕宽度列表";
inline constexpr const char* kPageViewName = "网页";
inline constexpr const char* kBrowserAreaName = "浏览区域";
inline constexpr const char* kCaptureProgressName = "保存图片进度";

// Status text, with the width's label.
inline constexpr const char* kStatusText = "当模拟屏幕宽度：{width}像素";

// The page shown when a page cannot be loaded: title and headings, then the
// reason, one of those below.
inline constexpr const char* kLoadErrorTitle = "无法打开网页";
inline constexpr const char* kLoadErrorAddress = "地址：";
inline constexpr const char* kLoadErrorReason = "原因：";
inline constexpr const char* kLoadErrorRetry = "重试";
inline constexpr const char* kLoadErrorDetail = "技术信息：";
inline constexpr const char* kLoadFailedHostNotFound =
    "找不到服务器：无法解析这个域名。请检查地址是否拼写正确，以及网络是否已连接。";
inline constexpr const char* kLoadFailedRefused =
    "服务器拒绝了连接：这个地址上没有正在运行的网站服务。";
inline constexpr const char* kLoadFailedTimedOut = "连接超时：服务器在规定时间内没有响应。";
inline constexpr const char* kLoadFailedNoNetwork = "网络不可用：请检查网络连接。";
inline constexpr const char* kLoadFailedConnectionLost = "连接意外中断，网页没有完整收到。";
inline constexpr const char* kLoadFailedTls = "无法与服务器建立安全连接。";
inline constexpr const char* kLoadFailedCertificate =
    "网站的安全证书无法验证。为保护您的信息，网页没有打开。";
inline constexpr const char* kLoadFailedFileMissing = "文件不存在。";
inline constexpr const char* kLoadFailedUnknownScheme = "不支持这种类型的地址。";
inline constexpr const char* kLoadFailedCannotShow = "无法显示这种类型的内容。";
inline constexpr const char* kLoadFailedRestrictedPort = "出于安全原因，不允许访问这个端口。";
inline constexpr const char* kLoadFailedTooManyRedirects = "网页重定向次数过多。";
inline constexpr const char* kLoadFailedOther = "网页无法加载。";
// What is wrong with a certificate, joined with kListSeparator.
inline constexpr const char* kCertificateUnknownIssuer = "颁发机构不受信任";
inline constexpr const char* kCertificateWrongSite = "证书与网站名称不符";
inline constexpr const char* kCertificateNotYetValid = "证书尚未生效";
inline constexpr const char* kCertificateExpired = "证书已过期";
inline constexpr const char* kCertificateRevoked = "证书已被吊销";
inline constexpr const char* kCertificateInsecure = "证书使用了不安全的算法";
inline constexpr const char* kCertificateInvalid = "证书无效";
inline constexpr const char* kListSeparator = "、";

// Dialog buttons and titles.
inline constexpr const char* kOkButton = "确定";
inline constexpr const char* kCancelButton = "取消";
inline constexpr const char* kSaveButton = "保存";
inline constexpr const char* kSaveDialogTitle = "另存为";
inline constexpr const char* kWidthPrompt = "请输入屏幕宽度：";

// The program's own checks (information boxes).
inline constexpr const char* kEmptyAddressMessage = "请输入浏览地址！";
inline constexpr const char* kStartPageSetMessage = "起如页已设置为：";
inline constexpr const char* kCustomWidthOutOfRangeMessage = "请输入恰当的屏幕宽度（像素）！";

// The general error report.
inline constexpr const char* kOutOfMemory = "内存不足";

// Engine failures.
inline constexpr const char* kEngineTimedOut = "网页引擎在规定时间内没有响应";
inline constexpr const char* kWebProcessEndedDuringWait = "网页进程已终止，操作无法完成";
inline constexpr const char* kWebProcessEnded = "网页进程已终止，请刷新页面后再试";
inline constexpr const char* kSnapshotFormatUnknown = "网页引擎返回的画面格式无法识别";
inline constexpr const char* kMeasurementNotNumber = "网页返回的页面尺寸不是数字：";
inline constexpr const char* kMeasurementIncomplete = "网页返回的页面尺寸不完整：";
inline constexpr const char* kScriptFailed = "网页引擎无法执行页面脚本：";
inline constexpr const char* kPageScriptResultUnexpected = "页面脚本返回的结果不符合预期：";
inline constexpr const char* kDrawFailed = "网页引擎无法绘制页面：";
inline constexpr const char* kUnknownEngineReason = "unknown error";

// Pages: what a page is refused, shown in the status bar, and the save
// dialog of a download.
inline constexpr const char* kDownloadRefused =
    "已阻止网页自行下载文件：只有点击网页中的链接才能下载，截取图片时不能下载";
inline constexpr const char* kPopupRefused = "已阻止网页自行打开新窗口";
inline constexpr const char* kDownloadDialogTitle = "保存下载的文件";
inline constexpr const char* kDownloadFallbackName = "下载的文件";

// Capture: the page changed while it was drawn.
inline constexpr const char* kPageChangedDuringCapture =
    "截取过程中网页打开了另一个页面（跳转或刷新），截取已停止，没有保存图片";

// Capture: measuring and planning the grid.
inline constexpr const char* kMeasureFailed =
    "无法测量页面大小（页面 {page_width}×{page_height}，可见区域 {view_width}×{view_height}），"
    "无法截取页面";
inline constexpr const char* kViewTooSmall = "可见区域太小，无法分段截取页面";
inline constexpr const char* kPictureTooLargeForMemory = "页面过大，内存不足，无法生成图片";
// The memory check before drawing.
inline constexpr const char* kNotEnoughMemory =
    "内存不足，无法截取页面：需要约 {needed} MB，目前只有约 {available} MB 可用";
inline constexpr const char* kBadScale = "显示比例无效（{scale}），无法截取页面";

// Image files.
inline constexpr const char* kBadPictureSize = "图片尺寸无效：宽度和高度必须大于 0";
// A picture too large for the chosen format: the limit, then the advice
// (PNG holds any page; the other format is added where it would also work).
inline constexpr const char* kBmpTooLarge = "页面过大，BMP 文件不能超过 4 GB";
inline constexpr const char* kPageTooLong = "页面过长";
inline constexpr const char* kPageTooWide = "页面过宽";
inline constexpr const char* kJpegSideLimit = "，JPEG 格式最多 65500 像素";
inline constexpr const char* kChoosePng = "，请选择 *.png";
inline constexpr const char* kOrJpg = " 或 *.jpg";
inline constexpr const char* kOrBmp = " 或 *.bmp";
inline constexpr const char* kUnsupportedFormat = "不支持的图片格式";
// The writer's reason follows.
inline constexpr const char* kImageWriteFailed = "无法写入图片文件 \"{file}\"：";
inline constexpr const char* kBmpWriteFailed = "BMP 数据写入失败：";
inline constexpr const char* kJpegWriteFailed = "JPEG 数据写入失败：";
inline constexpr const char* kJpegCompressFailed = "JPEG 压缩失败：";
inline constexpr const char* kPngWriteFailed = "PNG 数据写入失败：";
inline constexpr const char* kPngCompressFailed = "PNG 压缩失败：";
// No room for a BMP file; the second when the free space is known.
inline constexpr const char* kDiskFull = "磁盘空间不足：图片文件需要 {needed} MB";
inline constexpr const char* kDiskFullWithFree =
    "磁盘空间不足：图片文件需要 {needed} MB，磁盘上仅剩 {free} MB";

// Reading a picture to compare it: the file, then the reason, one of those
// below or the decoder's own words.
inline constexpr const char* kPictureReadFailed = "无法读取图片 \"{file}\"：";
inline constexpr const char* kPictureUnknownFormat = "不是 BMP、JPEG 或 PNG 图片";
inline constexpr const char* kPictureCutShort = "文件不完整";
inline constexpr const char* kBmpNotSupported = "只能读取未压缩的 24 位或 32 位 BMP 图片";
inline constexpr const char* kPngInterlacedNotSupported = "不能读取隔行扫描的 PNG 图片";
inline constexpr const char* kBadPictureData = "图片数据损坏：";
inline constexpr const char* kPictureTooWide = "图片过宽（最多 {max} 像素）";
inline constexpr const char* kJpegTooLargeForRows =
    "渐进式 JPEG 图片过大，无法逐行读取（需要 {needed} MB 内存，最多 {limit} MB）";
inline constexpr const char* kBadMaskRecord =
    "图片中的遮罩记录损坏（应为不超出图片的矩形，最多 {max} 个）";

// Loading a page (the capture command's reports): the address and the
// reason, one of those below or of the load error page's.
inline constexpr const char* kPageLoadFailed = "无法打开网页 \"{address}\"：{reason}";
// The engine's own words after the reason.
inline constexpr const char* kLoadFailureWithDetail = "{reason}（{detail}）";
inline constexpr const char* kHttpStatus = "服务器返回 HTTP {status} {phrase}";
inline constexpr const char* kAddressRefusedByEngine = "网页引擎不允许打开这个地址";
inline constexpr const char* kPageLoadTimedOut = "网页在 {ms} 毫秒内没有加载完成";
inline constexpr const char* kWaitForTimedOut = "等待的条件在 {ms} 毫秒内没有成立：{condition}";
// A page whose engine stopped answering, and a picture past its bound; {ms}
// is the bound in milliseconds.
inline constexpr const char* kPageStoppedAnswering =
    "网页在 {ms} 毫秒内没有应答（--timeout），已放弃这个网页";
inline constexpr const char* kPictureTimedOut =
    "图片在 {ms} 毫秒内没有截取完成（--capture-timeout），已放弃这张图片";

// Program entry: --help and --version of the window program.
inline constexpr const char* kWindowSummary =
    "不带命令时打开浏览器窗口。\n"
    "命令：\n"
    "  capture    不打开窗口，按给定宽度把网页保存为图片（orvantis capture --help）\n"
    "  compare    比较同一网页前后两次截取的图片（orvantis compare --help）";

// The capture command: --help.
inline constexpr const char* kCliParameters = "网址…";
inline constexpr const char* kCliSummary =
    "不打开窗口，把每个网页按每个宽度保存为一张整页图片，与浏览器窗口截取的图片相同。";
inline constexpr const char* kCliDescription =
    "每张图片在标准输出上写一行 JSON（图片写到标准输出时写到标准错误）。\n"
    "退出状态：0 全部图片已生成（给出 --compare-with 时还须都与原图相同）；1 "
    "有图片失败（其余照常生成）"
    "或与原图不同；2 用法错误；\n"
    "被信号中止时以该信号结束（Ctrl+C 为 130，SIGTERM 为 143），正在截取的图片报告为 cancelled。\n"
    "文件名模板：{host} 主机，{path} 路径，{hash} 网址的短散列，{width} 宽度，{n} 行号，{ext} "
    "扩展名。\n"
    "分片规则：地址原文与宽度以换行相连，取其 SHA-256 前 8 字节（大端）除以 N 的余数加 1。\n"
    "设置了 JOB_COMPLETION_INDEX（从 0 起）并给出 --shard-count N 而没有 --shard 时，用它选分片。";
inline constexpr const char* kCliHelpHelp = "显示帮助后退出";
inline constexpr const char* kCliHelpVersion = "显示版本后退出";
inline constexpr const char* kCliHelpInput =
    "从文件读取网址，每行一个（- 为标准输入；空行和 # 注释行跳过）";
inline constexpr const char* kCliHelpWidth = "模拟屏幕宽度，逗号分隔，20 到 10000（默认 1400）";
inline constexpr const char* kCliHelpHeight = "网页视图的高度（默认 900）";
inline constexpr const char* kCliHelpOutput =
    "输出文件名模板（默认 {host}{path}-{width}.{ext}；- 为标准输出）";
inline constexpr const char* kCliHelpFormat = "图片格式（默认按扩展名）";
inline constexpr const char* kCliHelpWait = "网页加载完成后再等待的毫秒数";
inline constexpr const char* kCliHelpWaitFor = "等到这个脚本表达式为真再截取（受 --timeout 限制）";
inline constexpr const char* kCliHelpTimeout =
    "加载网页、--wait-for 和等待网页每次应答的最长毫秒数（默认 30000）";
inline constexpr const char* kCliHelpCaptureTimeout =
    "截取一张图片（网页加载之后）的最长毫秒数（默认 600000）";
inline constexpr const char* kCliHelpJavascript = "截取前在网页中运行的脚本";
inline constexpr const char* kCliHelpHide = "截取前隐藏匹配这个 CSS 选择器的元素（可重复）";
inline constexpr const char* kCliHelpMaxHeight = "图片最多截取网页顶部这么多像素";
inline constexpr const char* kCliHelpScale = "每个 CSS 像素的设备像素数（默认 1）";
inline constexpr const char* kCliHelpQuality = "JPEG 图片质量，1 到 100（默认 90）";
inline constexpr const char* kCliHelpUserAgent = "网页看到的浏览器标识";
inline constexpr const char* kCliHelpShard = "只生成 N 份中的第 I 份（I 从 1 起）";
inline constexpr const char* kCliHelpShardCount = "份数 N，分片序号取自 JOB_COMPLETION_INDEX";
inline constexpr const char* kCliHelpSkipExisting = "跳过已经存在的图片文件";
inline constexpr const char* kCliRuntimeFolderFailed = "无法创建临时运行文件夹：";
inline constexpr const char* kCliEarlierPictureReplaced =
    "新图片写在了要比较的原图上，而原图无法另行保留（该文件系统不支持硬链接）；"
    "请把 -o 指向 --compare-with 以外的文件夹";
inline constexpr const char* kCliHelpCompareWith =
    "把每张新图片与这个文件夹中同名的图片比较，结果加在报告行的 compare 中；有不同时退出状态为 1";
inline constexpr const char* kCliHelpTimings = "在每张图片的报告中列出各阶段所用的毫秒数";
inline constexpr const char* kCliArgFile = "文件";
inline constexpr const char* kCliArgWidths = "宽度,…";
inline constexpr const char* kCliArgPixels = "像素";
inline constexpr const char* kCliArgTemplate = "模板";
inline constexpr const char* kCliArgFormat = "png|jpeg|bmp";
inline constexpr const char* kCliArgMs = "毫秒";
inline constexpr const char* kCliArgScript = "脚本";
inline constexpr const char* kCliArgSelector = "选择器";
inline constexpr const char* kCliArgText = "文字";
inline constexpr const char* kCliArgScale = "1|2";
inline constexpr const char* kCliArgQuality = "1-100";
inline constexpr const char* kCliArgShard = "I/N";
inline constexpr const char* kCliArgCount = "N";

// The capture command: usage errors (exit status 2) and the run.
inline constexpr const char* kCliUsageHint = "（用 orvantis capture --help 查看用法）";
inline constexpr const char* kCliBadNumber =
    "选项 {option} 的值无效：\"{value}\"，应为 {minimum} 到 {maximum} 之间的整数";
inline constexpr const char* kCliBadFormat = "不支持的图片格式：";
inline constexpr const char* kCliUnknownExtension =
    "无法从扩展名判断图片格式，请用 --format 指定：";
inline constexpr const char* kCliBadShard = "分片应写作 I/N（1 ≤ I ≤ N）：";
inline constexpr const char* kCliNoAddress = "没有要截取的网址";
// Followed by the option (or the addresses' name) whose value it is.
inline constexpr const char* kCliArgumentNotUtf8 =
    "参数含有既不是 UTF-8 也不是当前语言环境编码的字节：";
inline constexpr const char* kCliBadUserAgent = "--user-agent 的值不能含有换行或其他控制字符";
inline constexpr const char* kCliEmptyTemplate = "输出文件名模板为空";
inline constexpr const char* kCliBadTemplate =
    "文件名模板只能含 {host}、{path}、{hash}、{width}、{n}、{ext}：";
inline constexpr const char* kCliShardCountWithoutIndex =
    "给出 --shard-count 时需要环境变量 JOB_COMPLETION_INDEX";
inline constexpr const char* kCliBadJobIndex = "JOB_COMPLETION_INDEX 应为 0 到 N-1 之间的整数：";
inline constexpr const char* kCliCannotReadList = "无法读取网址列表：";
// Different addresses under one name, or one address at two widths.
inline constexpr const char* kCliSameFileNameAddresses =
    "不同的图片会得到同一个文件名 \"{file}\"，请在模板中加入 {{hash}}（网址的短散列）或 "
    "{{n}}（行号）："
    "{template}";
inline constexpr const char* kCliSameFileNameWidths =
    "不同的图片会得到同一个文件名 \"{file}\"，请在模板中加入 {{width}}：{template}";
inline constexpr const char* kCliOneToStandardOutput = "标准输出只能接收一张图片";
inline constexpr const char* kCliDisplayFailed = "无法启动虚拟显示服务器 Xvfb：";
inline constexpr const char* kCliDisplayNoAnswer = "虚拟显示服务器没有报告显示编号";
inline constexpr const char* kCliToolkitFailed = "无法在虚拟显示服务器上启动图形界面";
inline constexpr const char* kCliStandardOutputFailed = "无法写入标准输出：";
inline constexpr const char* kCliReportWriteFailed = "无法写入图片报告：";

// The capture command: keeping pages off the machine's own and private
// networks.
inline constexpr const char* kCliHelpPrivateAddresses =
    "页面能否访问本机、私有网络和链路本地地址：allow 允许（默认）；refuse "
    "拒绝，由本程序解析每个主机名，只连接公共地址";
inline constexpr const char* kCliArgAllowRefuse = "allow|refuse";
inline constexpr const char* kCliBadPrivateAddresses =
    "--private-addresses 的值应为 allow 或 refuse：";
inline constexpr const char* kCliProxyFailed = "无法在本机回环地址上启动检查网络地址的代理";
inline constexpr const char* kCliPrivateAddressRefused =
    "网址的主机 {host} 指向本机或私有网络，已按 --private-addresses refuse 拒绝";

// The capture command: request headers and blocked requests (--header,
// --block), carried out by the web process extension. A header's value is
// a secret: no text here shows it, only where it came from ({source}).
inline constexpr const char* kCliHelpHeader =
    "给与所截取网址协议、主机、端口都相同的请求（网页本身和它的资源）加上这个请求头，"
    "写作“名称: 值”（可重复）；@文件 从文件读取，每行一个；@env:变量名 从环境变量读取一个，"
    "这样值不会出现在进程列表中。值不会出现在报告和消息中";
inline constexpr const char* kCliHelpBlock =
    "不发出整个网址匹配这个模式的请求（* 代表任意多个字符，? 代表一个字符；可重复），"
    "所截取的网址本身除外；报告行的 blocked_requests 给出被拦下的请求数";
inline constexpr const char* kCliArgHeader = "名称: 值|@文件|@env:变量名";
inline constexpr const char* kCliArgPattern = "模式";
// Where a header came from, for the messages below.
inline constexpr const char* kCliHeaderFromArgument = "第 {n} 个 --header";
inline constexpr const char* kCliHeaderFromFile = "文件 \"{file}\" 第 {n} 行";
inline constexpr const char* kCliHeaderFromVariable = "环境变量 {variable}";
inline constexpr const char* kCliHeaderNoColon = "请求头应写作“名称: 值”，{source} 中没有冒号";
inline constexpr const char* kCliHeaderBadName =
    "请求头名称为空或含有不允许的字符（只能用字母、数字和 !#$%&'*+-.^_`|~），见 {source}";
inline constexpr const char* kCliHeaderControl =
    "请求头不能含有换行、制表符或其他控制字符，见 {source}";
inline constexpr const char* kCliHeaderNotUtf8 = "请求头含有不是 UTF-8 的字节，见 {source}";
inline constexpr const char* kCliHeaderFileUnreadable = "无法读取请求头文件 \"{file}\"：";
inline constexpr const char* kCliHeaderFileEmpty = "请求头文件 \"{file}\" 中没有请求头";
inline constexpr const char* kCliHeaderVariableUnset = "环境变量 {variable} 没有设置";
inline constexpr const char* kCliEmptyBlockPattern = "--block 的模式不能为空";
inline constexpr const char* kCliWebExtensionMissing =
    "找不到网页进程扩展，--header 和 --block 无法生效（安装不完整？）";
// The engine's reason follows.
inline constexpr const char* kWebExtensionNoAnswer =
    "网页进程扩展没有应答，--header 和 --block 未能生效：";

// The capture command: masks and the picture of one element.
inline constexpr const char* kCliHelpMask =
    "把匹配这个 CSS 选择器的元素所在的矩形记作遮罩（可重复），写进图片和报告行；"
    "orvantis compare 不比较其中的像素";
inline constexpr const char* kCliHelpSelector =
    "只截取第一个匹配这个 CSS 选择器的元素（边框盒），超出视图或在滚动区域中的部分也截取";
inline constexpr const char* kCliHelpPadding = "--selector 的元素四周多截取的 CSS 像素（默认 0）";
inline constexpr const char* kSelectorNoMatch = "网页中没有匹配选择器的元素：{selector}";
inline constexpr const char* kSelectorEmptyBox = "匹配选择器的元素在网页上没有大小：{selector}";
inline constexpr const char* kSelectorInvalid = "不是有效的 CSS 选择器：{selector}";
inline constexpr const char* kTooManyMasks = "遮罩过多：匹配 --mask 的元素超过 {max} 个";

// The capture command: logins (cookies, HTTP authentication) and the page's
// environment (colour scheme, motion, zone, language, clock). A value that
// holds a secret is never part of a message.
inline constexpr const char* kCliHelpCookie =
    "为每个网址的主机设置这个 Cookie（路径 /，可重复）；写作 @文件 或 @env:变量名 时，"
    "整个 名称=值 从该文件或环境变量读取";
inline constexpr const char* kCliHelpCookies =
    "从这个 cookies.txt 格式的文件读取 Cookie（每行 7 个以制表符分隔的字段：域名、子域名 "
    "TRUE/FALSE、路径、仅 HTTPS TRUE/FALSE、过期时间（0 为会话）、名称、值）";
inline constexpr const char* kCliHelpAuth =
    "只为所截网址的主机回应 HTTP 基本认证和摘要认证；写作 @文件 或 @env:变量名 时，"
    "整个 用户名:密码 从该文件或环境变量读取";
inline constexpr const char* kCliHelpColorScheme = "网页看到的配色偏好（prefers-color-scheme）";
inline constexpr const char* kCliHelpReducedMotion =
    "告诉网页用户希望减少动画（prefers-reduced-motion: reduce）";
inline constexpr const char* kCliHelpTimezone =
    "网页的时区，时区数据库中的名称（如 Europe/Berlin）";
inline constexpr const char* kCliHelpLocale =
    "网页的语言：navigator.language、Accept-Language 和 Intl 的默认语言（如 de-DE）";
inline constexpr const char* kCliHelpFreezeTime =
    "网页中的 new Date() 和 Date.now() 始终是这个时刻（ISO 8601；不带时差时按 --timezone "
    "的时区，没有则为 UTC）";
inline constexpr const char* kCliArgCookie = "名称=值";
inline constexpr const char* kCliArgAuth = "用户名:密码";
inline constexpr const char* kCliArgColorScheme = "light|dark";
inline constexpr const char* kCliArgZone = "时区";
inline constexpr const char* kCliArgLocale = "语言标记";
inline constexpr const char* kCliArgMoment = "时刻";
// A secret's value in the words of the option: {form} is how it is written.
inline constexpr const char* kCliSecretBadForm = "选项 {option} 的值应写作 {form}";
inline constexpr const char* kCliSecretEmptyName = "选项 {option} 的值中{part}不能为空";
inline constexpr const char* kCliSecretControl = "选项 {option} 的值不能含有换行或其他控制字符";
inline constexpr const char* kCliCookieBadName =
    "选项 --cookie 的名称不能含有空白、分号、逗号或引号";
inline constexpr const char* kCliCookieBadValue = "选项 --cookie 的值不能含有分号";
inline constexpr const char* kCliSecretFileUnreadable =
    "选项 {option} 的值无法从文件 \"{file}\" 读取：";
inline constexpr const char* kCliSecretVariableUnset =
    "选项 {option} 所指的环境变量 {name} 没有设置";
inline constexpr const char* kCliSecretFormCookie = "名称=值";
inline constexpr const char* kCliSecretFormAuth = "用户名:密码";
inline constexpr const char* kCliSecretPartName = "名称";
inline constexpr const char* kCliSecretPartUser = "用户名";
inline constexpr const char* kCliBadColorScheme = "选项 --color-scheme 的值应为 light 或 dark：";
inline constexpr const char* kCliUnknownTimeZone =
    "时区数据库中没有这个时区（应写作如 Asia/Shanghai 的名称）：";
inline constexpr const char* kCliBadLocale = "语言标记的格式不对（应写作如 zh-CN、de-DE、en）：";
inline constexpr const char* kCliBadMoment =
    "无法识别的时刻（应为 ISO 8601 格式，如 2024-05-01T08:00:00+08:00）：";
// Followed by the line's fault; the file's name comes before.
inline constexpr const char* kCookieFileRefused = "Cookie 文件 \"{file}\" ";
inline constexpr const char* kCookieFileBadLine = "第 {line} 行不是 Cookie：";
inline constexpr const char* kCookieFileFieldCount = "应有 7 个以制表符分隔的字段，实有 {count} 个";
inline constexpr const char* kCookieFileBadFlag = "第 {field} 个字段应为 TRUE 或 FALSE";
inline constexpr const char* kCookieFileBadExpiry =
    "过期时间应为不小于 0 的整数（0 为会话 Cookie）";
inline constexpr const char* kCookieFileEmptyField = "域名、路径和名称不能为空";
inline constexpr const char* kCookieFileBadText = "含有控制字符或不是 UTF-8 的字节";
inline constexpr const char* kCookieFileUnreadable = "无法读取：";
inline constexpr const char* kCookiesNotAdded = "无法把 Cookie 交给浏览器引擎：";

// The compare command: --help, usage errors (exit status 2) and the run.
inline constexpr const char* kCompareParameters = "比较前 比较后";
inline constexpr const char* kCompareSummary =
    "比较同一网页前后两次截取的图片（BMP、JPEG、PNG），或两个文件夹中相对路径相同的图片。\n"
    "上下移动的内容按移动后的位置对齐，只报告真正插入、删除和改变的部分。";
inline constexpr const char* kCompareDescription =
    "每对图片在标准输出上写一行 JSON。\n"
    "状态：same 相同，changed 不同，added 只在比较后一边，removed 只在比较前一边，failed "
    "无法比较。\n"
    "退出状态：0 全部相同；1 有不同、只在一边或无法比较的图片；2 用法错误。";
inline constexpr const char* kCompareHelpThreshold =
    "颜色差异的阈值，0 到 255（默认 20）：不超过它的差异不算改变";
inline constexpr const char* kCompareHelpAntialiasing = "边缘上抗锯齿像素的差异也算作改变";
inline constexpr const char* kCompareHelpOutput = "把每对不同图片的差异图（PNG）写到这个文件夹";
inline constexpr const char* kCompareArgFolder = "文件夹";
inline constexpr const char* kCompareArgThreshold = "0-255";
inline constexpr const char* kCompareUsageHint = "（用 orvantis compare --help 查看用法）";
inline constexpr const char* kCompareBadThreshold =
    "选项 --threshold 的值无效：\"{value}\"，应为 0 到 255 之间的数";
inline constexpr const char* kCompareNeedTwo = "需要两个参数：比较前和比较后的图片或文件夹";
inline constexpr const char* kCompareFileAndFolder = "两个参数应同为图片或同为文件夹：";
inline constexpr const char* kCompareCannotListFolder = "无法列出文件夹 \"{folder}\"：";
inline constexpr const char* kCompareCannotMakeFolder = "无法创建文件夹 \"{folder}\"：";
inline constexpr const char* kCompareHelpReport =
    "另写一个 HTML 报告页：各对图片的缩略图和差异区域，不同的排在前面";
inline constexpr const char* kCompareArgReport = "文件.html";
inline constexpr const char* kCompareHelpSideBySide =
    "在每张差异图旁另写一张并排图（PNG）：比较前在左，比较后在右，按对齐的行排列，"
    "插入的行对面留浅绿的空白，删除的行对面留浅红的空白";
inline constexpr const char* kCompareSideBySideNeedsFolder =
    "选项 --side-by-side 需要 --output 或 --report：并排图写在差异图旁边";
inline constexpr const char* kCompareCannotWriteReport = "无法写出报告 \"{file}\"：";

// The compare command: masks given by hand.
inline constexpr const char* kCompareHelpMaskRect =
    "不比较这个矩形中的像素（可重复），两张图片各按自己的坐标；图片中记录的遮罩也不比较";
inline constexpr const char* kCompareArgRect = "X,Y,宽,高";
inline constexpr const char* kCompareBadMaskRect =
    "选项 --mask-rect 的值无效：\"{value}\"，应为 X,Y,宽,高 四个整数（X、Y 不小于 0，宽、高大于 "
    "0）";

// The compare command's HTML report page (--report).
inline constexpr const char* kReportTitle = "图片比较报告";
inline constexpr const char* kReportSummary =
    "共 {total} 对：不同 {changed}，无法比较 {failed}，新增 {added}，删除 {removed}，相同 {same}";
inline constexpr const char* kReportStatusChanged = "不同";
inline constexpr const char* kReportStatusFailed = "无法比较";
inline constexpr const char* kReportStatusAdded = "新增（只在比较后一边）";
inline constexpr const char* kReportStatusRemoved = "删除（只在比较前一边）";
inline constexpr const char* kReportStatusSame = "相同";
inline constexpr const char* kReportBefore = "比较前";
inline constexpr const char* kReportAfter = "比较后";
inline constexpr const char* kReportDiff = "差异图";
inline constexpr const char* kReportSizes = "{before} → {after}，改变的像素 {pixels}";
inline constexpr const char* kReportRegionChanged = "改变";
inline constexpr const char* kReportRegionInserted = "插入";
inline constexpr const char* kReportRegionRemoved = "删除";
inline constexpr const char* kReportRegion =
    "{kind}：比较前第 {before} 行起 {before_rows} 行，比较后第 {after} 行起 {after_rows} 行";
inline constexpr const char* kReportRegionsHint =
    "点击一个区域，按原大小查看它在两张图片中的样子。";
inline constexpr const char* kReportNoRows = "（这一边没有这些行）";
inline constexpr const char* kReportClose = "关闭";
inline constexpr const char* kReportNoThumbnail = "（无缩略图）";
// Masks: the hatched parts of the pictures, and what was ignored.
inline constexpr const char* kReportMasked =
    "斜线部分是遮罩，不比较；忽略的像素：遮罩中 {masked}，抗锯齿边缘 {antialiasing}";

// Why a file is not written, after the message naming it.
inline constexpr const char* kWriteTargetNotRegular =
    "这不是普通文件（而是设备、管道、套接字或文件夹），不会写入";
inline constexpr const char* kWriteTargetUntrustedLink =
    "这是其他用户放在公共可写文件夹中的符号链接，出于安全原因不会跟随它写入";
inline constexpr const char* kWriteTargetTooManyLinks = "符号链接层数过多";
inline constexpr const char* kCliDisplayLost = "与虚拟显示服务器的连接已断开，截取中止。";

// Settings and history files, worded as the toolkit words its file errors.
inline constexpr const char* kUnableToWriteTo = "Unable to write to ";
inline constexpr const char* kCannotOpenFile = "Cannot open file \"{file}\". {reason}";
// The writer's reason follows.
inline constexpr const char* kCannotCreateFile = "Cannot create file \"{file}\". ";
inline constexpr const char* kNotAnInteger = "'{value}' is not a valid integer value";
// Reasons a stored file is not read, after the messages above.
inline constexpr const char* kNotARegularFile = "这不是普通文件，不能读取";
inline constexpr const char* kStoredFileTooLarge = "文件过大（超过 {limit} MB），不能读取";

}  // namespace orvantis::texts
