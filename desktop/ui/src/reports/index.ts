export { buildReport, amountText, placeText, type ReportKind } from './buildReport';
export { bracketSvg, sheetSize, slotText } from './bracketSvg';
export { buildCsv, csvCell } from './csv';
export { escapeHtml, htmlTable, reportDocument, type BuiltReport } from './html';
