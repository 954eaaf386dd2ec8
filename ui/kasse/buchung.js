// The booking record the register receives for one order. It is built once, when the order is
// queued, so that a later change of the order cannot alter a booking that is already waiting.
// A field whose source the order lacks stays out of the JSON text (undefined is dropped by
// JSON.stringify); a source that is null gives null.

function positionsText(artikel) {
  const teile = [artikel.name, artikel.sizeName];
  for (const option of Array.isArray(artikel.options) ? artikel.options : []) {
    // Every option gets "+ ", even "2x Dip": the register shows one line per article.
    if (option?.name != null && option.name !== '') teile.push(`+ ${option.name}`);
  }
  return teile.filter((t) => t != null && t !== '').join(' ');
}

function position(artikel) {
  return {
    text: positionsText(artikel),
    menge: artikel.quantity,
    gesamtCent: artikel.totalCents,
    steuersatz: artikel.vatRate ?? -1,
    pfandCent: (artikel.depositCents ?? 0) * artikel.quantity,
    nichtUebergeben: Boolean(artikel.notHandedOver),
  };
}

// The register's label for a discount without code is "Nachlass"; receipts say "Gutschein".
function nachlaesse(b) {
  if (Array.isArray(b.nachlass)) return b.nachlass.map((n) => ({ text: n?.text, cent: n?.cents }));
  if (b.discountCents) {
    const code = String(b.voucherCode ?? '').trim();
    return [{ text: code === '' ? 'Nachlass' : `Gutschein ${code}`, cent: b.discountCents }];
  }
  return [];
}

function gesamt(b) {
  if (typeof b.totalCents !== 'number') return b.totalCents;
  // Not limited at 0: a failed age check can take back more than the order cost.
  return b.totalCents - (b.ageFailedCents ?? 0);
}

/**
 * @param {object} b the order
 * @param {number} jetzt ms since 1970, the moment of building
 */
export function kassenBuchung(b, jetzt) {
  return {
    id: b.id,
    nummer: b.number,
    art: b.type,
    zahlweise: b.paymentMethod,
    bezahlt: b.paymentStatus === 'BEZAHLT',
    zahlartText: b.paymentLabel,
    kunde: b.customerName,
    erledigtUm: new Date(jetzt).toISOString(),
    positionen: Array.isArray(b.items) ? b.items.map(position) : b.items,
    liefergebuehrCent: b.deliveryFeeCents,
    nachlaesse: nachlaesse(b),
    gesamtCent: gesamt(b),
  };
}
