/* placeholder: replaced by the relay implementation */
